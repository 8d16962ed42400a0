// The mahjong table.
#pragma once

#include <cstdint>
#include <span>

void HandleMahjongPacket(std::span<const uint8_t> packet);
