/*
 * Turns numbered texts of the "chat" string table into chat lines, turns typed lines into
 * commands, and packs those commands for the game connection. GetChatText is the single source of
 * texts here: the formatter, the prefix search and the join command all start from it. A typed
 * line goes through ChatCommandForLine and SendChatCommand, which builds the packet with
 * BuildChatCommand before sending it. The functions keep no state of their own, so a change of
 * language shows at the next lookup.
 */
#include "services/chat.h"

#include <algorithm>

#include "core/language.h"
#include "core/options.h"
#include "core/string_table.h"
#include "net/connection.h"
#include "net/packets.h"

namespace {
// Folds a to z alone, so accented and non-Latin letters in a prefix must match exactly.
char16_t Fold(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }
}  // namespace

const std::array<ChatCommandRow, 29> ChatCommandTable = {{
    {-1, u'a'}, {65, u'b'}, {66, u'c'}, {67, u'd'}, {68, u'e'}, {69, u'f'}, {70, u'g'}, {71, u'h'},
    {72, u'i'}, {73, u'j'}, {74, u'k'}, {75, u'l'}, {76, u'm'}, {77, u'n'}, {78, u'o'}, {79, u'p'},
    {80, u'q'}, {81, u'r'}, {82, u's'}, {83, u't'}, {84, u'u'}, {85, u'v'}, {86, u'w'}, {87, u'x'},
    {88, u'y'}, {89, u'z'}, {92, u'z'}, {93, u'z'}, {90, u'A'},
}};

std::u16string GetChatText(int32_t entry) {
  // A negative entry must stop here, as the cast below would turn it into a huge index.
  if (entry < 0) return {};
  CStringTable* table = GetStringTable("chat", GetLanguageCode(), nullptr, false, false, false);
  if (!table) return {};
  const CWideString* text = table->FindEntry(uint32_t(entry));
  if (!text || !text->CStr()) return {};
  return std::u16string(text->CStr(), size_t(std::max(text->Length(), 0)));
}

void FormatChatPattern(std::u16string_view pattern, std::u16string& out,
                       std::u16string_view text1, std::u16string_view text2, int32_t& nameStart,
                       int32_t& nameEnd) {
  out.clear();
  nameStart = nameEnd = -1;
  auto append = [&out](std::u16string_view piece) {
    const size_t room = kMaxChatLineUnits - out.size();
    out.append(piece.substr(0, std::min(room, piece.size())));
  };
  for (size_t i = 0; i < pattern.size() && out.size() < kMaxChatLineUnits; ++i) {
    if (pattern[i] != u'%') {
      out.push_back(pattern[i]);
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == u'1') {
      // The first "%1" alone sets the span. With pattern "%1: %2", text 1 "Bob" and text 2 "hi",
      // the line is "Bob: hi" and the span 0 to 2. An empty text 1 gives an end one below the
      // start.
      const size_t before = out.size();
      append(text1);
      if (nameStart < 0) {
        nameStart = int32_t(before);
        nameEnd = int32_t(out.size()) - 1;  // clipped to what was kept
      }
      ++i;
      continue;
    }
    append(text2);
    if (i + 1 < pattern.size()) ++i;
  }
}

void FormatChatMessage(int32_t entry, std::u16string& out, std::u16string_view text1,
                       std::u16string_view text2, int32_t& nameStart, int32_t& nameEnd) {
  FormatChatPattern(GetChatText(entry), out, text1, text2, nameStart, nameEnd);
}

std::u16string ChatCommandForLine(std::u16string_view line) {
  for (size_t row = 1; row < ChatCommandTable.size(); ++row) {
    std::u16string prefix = GetChatText(ChatCommandTable[row].entry);
    if (prefix.empty()) continue;
    // The last unit of an entry is a mark, a space or "$", not part of what is typed. Rows are
    // tried in table order, so the earlier of two matching prefixes wins.
    prefix.pop_back();
    // A missing or one-unit entry would match every line.
    if (prefix.empty() || line.size() < prefix.size()) continue;
    bool match = true;
    for (size_t i = 0; i < prefix.size() && match; ++i) match = Fold(line[i]) == Fold(prefix[i]);
    if (!match) continue;
    std::u16string_view argument = line.substr(prefix.size());
    if (!argument.empty() && argument.front() == u' ') argument.remove_prefix(1);
    std::u16string command(1, ChatCommandTable[row].letter);
    command.append(argument);
    return command;
  }
  std::u16string command(1, u'a');
  command.append(line);
  return command;
}

bool BuildChatCommand(PacketBuffer& packet, std::u16string_view command) {
  BeginPacket(packet, 0xB3);
  char code[4] = {};
  // At most three characters are copied, so the fourth byte stays 0 and the field is a terminated
  // string even when no language code is returned.
  if (const char* language = GetLanguageCode())
    for (size_t i = 0; i < 3 && language[i]; ++i) code[i] = language[i];
  WriteBytes(packet, code, 4);
  const std::u16string_view text = command.substr(0, std::min(command.size(), kMaxChatTextUnits));
  for (char16_t unit : text) WriteUInt16BE(packet, uint16_t(unit));
  WriteUInt16BE(packet, 0);
  return !packet.Failed();
}

bool SendChatCommand(std::u16string_view command) {
  if (!HasOpenMainConnection()) return false;
  PacketBuffer packet;
  if (!BuildChatCommand(packet, command)) return false;
  return SendToMainConnection(packet);
}

std::u16string BuildJoinCommand(std::u16string_view name, bool needsPassword) {
  constexpr size_t kLimit = 1024;
  std::u16string command = GetChatText(65);
  // Room for the two quotes and the last unit.
  const size_t fixed = command.size() + 3;
  // With a 3-unit entry, fixed is 6 and the name may take 1018 units, 1024 in all. An overlong
  // entry leaves no room for the name and is itself cut to 1021, which still fits the quotes and
  // the mark.
  const size_t room = fixed >= kLimit ? 0 : kLimit - fixed;
  if (command.size() > kLimit - 3) command.resize(kLimit - 3);
  command.push_back(u'"');
  command.append(name.substr(0, std::min(room, name.size())));
  command.push_back(u'"');
  command.push_back(needsPassword ? u' ' : u'$');
  return command;
}

void ChatClassColours(int32_t lineClass, int32_t& textColour, int32_t& nameColour) {
  const char16_t* text = u"ChatColorText";
  const char16_t* name = u"ChatColorName";
  switch (lineClass) {
    case 1:
    case 3:
      text = u"ChatColorOpsText";
      name = u"ChatColorOpsName";
      break;
    case 2:
      text = u"ChatColorMutedText";
      name = u"ChatColorMutedName";
      break;
    case 4:
      text = u"ChatColorSelfText";
      name = u"ChatColorSelfName";
      break;
    case 5:
      text = name = u"ChatColorSystemMessage";
      break;
    // Any other class, negative ones included, keeps the two default colours set above.
    default:
      break;
  }
  textColour = GetColourOption(text);
  nameColour = GetColourOption(name);
}
