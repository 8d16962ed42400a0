// Chat and the GM page queue.
#pragma once

#include <cstdint>
#include <span>

void HandleChatPacket(std::span<const uint8_t> packet);
void HandleChatColoredLinePacket(std::span<const uint8_t> packet);
void HandleGmQueueEntryMessage(std::span<const uint8_t> packet);
void HandleGmQueueCountMessage(std::span<const uint8_t> packet);

class PacketBuffer;
// The open-chat request 0xB5 with a chat name (empty: the server asks);
// false when nothing was built.
bool BuildOpenChatRequest(PacketBuffer& packet, const char16_t* name);
