// Localised messages by number.
#pragma once

#include <cstdint>
#include <string>

// The message as UTF-16 text; empty when the number is unknown.
std::u16string GetClilocString(uint32_t number);
