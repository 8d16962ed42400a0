// Private to the platform layer: what the display front end and its
// backends share. Not for the client.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/display.h"

namespace platform::detail {

// The SDL2 device; null (after printing why) when video cannot start.
std::unique_ptr<Display> CreateSdlDisplay();

// Returns true once per termination signal and clears the flag.
bool ConsumeTerminationRequest();

// Prints "caption: text" to stderr with control characters other than
// newline and tab shown as '?', so outside text cannot drive the terminal.
void PrintMessageBox(std::string_view caption, std::string_view text);

// The game-room ping backends: an HTTP POST over our own socket, and the
// recorder of tests.
bool SendPingHttp(const char* host, uint32_t port, const char* path, const char* body,
                  uint32_t length);
bool SendPingHeadless(const char* host, uint32_t port, const char* path, const char* body,
                      uint32_t length);

}  // namespace platform::detail
