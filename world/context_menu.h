// Context menus of world objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The server's context menu (0xBF 0x14), read from `position` (after the
// sub-command).
void HandleContextMenuResponse(std::span<const uint8_t> packet, size_t position);
