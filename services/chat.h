// Chat over the game connection: the server's chat messages 0xB2 and
// coloured lines 0xB3, the open-chat request 0xB5, the chat commands 0xB3
// that the chat window sends, and the formatting of the "chat" texts.
// The GM page queue's two messages are declared here too.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

void HandleChatPacket(std::span<const uint8_t> packet);
void HandleChatColoredLinePacket(std::span<const uint8_t> packet);
void HandleGmQueueEntryMessage(std::span<const uint8_t> packet);
void HandleGmQueueCountMessage(std::span<const uint8_t> packet);

class PacketBuffer;
// The open-chat request 0xB5 is built by BuildOpenChatRequest
// (net/builders.h).

// Every server text and every typed line is cut to this many units.
inline constexpr size_t kMaxChatTextUnits = 1023;
// A formatted line is cut to this many units.
inline constexpr size_t kMaxChatLineUnits = 2047;

// Entry n of the "chat" string table of the client's language; empty when
// the table or the entry is missing.
std::u16string GetChatText(int32_t entry);

// Fills a "chat" pattern: "%1" is text 1, "%" and any other unit is text 2
// (the unit is consumed), a "%" at the very end is text 2. nameStart and
// nameEnd (inclusive) give where text 1 landed, -1 when it is absent. The
// result is cut at kMaxChatLineUnits, the name span clipped to what was kept.
void FormatChatPattern(std::u16string_view pattern, std::u16string& out,
                       std::u16string_view text1, std::u16string_view text2, int32_t& nameStart,
                       int32_t& nameEnd);
void FormatChatMessage(int32_t entry, std::u16string& out, std::u16string_view text1,
                       std::u16string_view text2, int32_t& nameStart, int32_t& nameEnd);

// Typed command prefixes ("chat" entries) and their command letters; row 0
// is the default.
struct ChatCommandRow {
  int32_t entry;
  char16_t letter;
};
extern const std::array<ChatCommandRow, 29> ChatCommandTable;
// The chat command for a typed line: the letter of the first row whose
// prefix (its entry without the last unit; empty prefixes are skipped)
// starts the line ignoring case, and the rest less one space; else "a" and
// the line.
std::u16string ChatCommandForLine(std::u16string_view line);

// Client packet 0xB3: the client's language code, the command text as
// big-endian units (cut at kMaxChatTextUnits) and a 0 unit.
bool BuildChatCommand(PacketBuffer& packet, std::u16string_view command);
// Sends a chat command when a main connection exists.
bool SendChatCommand(std::u16string_view command);

// The join command of a conference: entry 65, the name in double quotes and
// the last unit (a space when a password is needed, else "$"); the name is
// cut so the command fits 1024 units with its last unit kept.
std::u16string BuildJoinCommand(std::u16string_view name, bool needsPassword);

// The class colours of a chat line: 1, 3 ops; 2 muted; 4 self; 5 system.
void ChatClassColours(int32_t lineClass, int32_t& textColour, int32_t& nameColour);
