// The text-message packets' helpers that tests and other handlers use.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// An 8-bit message by its type: over the speaker or as a system message.
void DisplayAsciiMessage(uint32_t serial, uint16_t graphic, uint8_t type, uint16_t hue,
                         uint16_t font, const char* name, const char* text);
// The probe answer's scrambled text with its scrambled terminator.
std::vector<uint8_t> BuildProbeReplyText(std::string_view parentName, int32_t hdUsage,
                                         uint32_t features);
// Packet 0x03 answering the server's text probe.
void SendProbeReply();
// The missing scramble table is reported again.
void ForgetProbeScrambleReport();
