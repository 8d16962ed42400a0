// Private to the platform layer: what the display front end and its
// backends share. Not for the client.
#pragma once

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

}  // namespace platform::detail
