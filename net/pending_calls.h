// A record of the calls that reached stand-ins of services not built yet,
// so tests can see that the client asked for them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

void NotePendingCall(std::string_view what);
// Notes the handler's name for a packet that reached a stand-in handler.
void NotePendingPacket(std::string_view handler, std::span<const uint8_t> packet);
const std::vector<std::string>& PendingCalls();
void ClearPendingCalls();
// True when a noted call starts with `prefix`.
bool HasPendingCall(std::string_view prefix);
