// Chat and the GM page queue.
#pragma once

#include <cstdint>
#include <span>

void HandleChatPacket(std::span<const uint8_t> packet);
void HandleChatColoredLinePacket(std::span<const uint8_t> packet);
void HandleGmQueueEntryMessage(std::span<const uint8_t> packet);
void HandleGmQueueCountMessage(std::span<const uint8_t> packet);
