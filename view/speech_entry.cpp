// The speech entry line, the key commands and the target cursor switch.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "core/language.h"
#include "core/options.h"
#include "core/window_state.h"
#include "core/session.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/login_state.h"
#include "net/packets.h"
#include "net/shards.h"
#include "world/target_request.h"
#include "platform/display.h"
#include "ui/ascii_font.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "view/bark.h"
#include "view/cursor.h"
#include "view/speech.h"
#include "view/world_view.h"
#include "world/environment.h"
#include "world/house_design_manager.h"
#include "world/party_table.h"
#include "world/multi_preview.h"
#include "world/player.h"
#include "world/shard_state.h"
#include "world/targeting.h"
#include "world/walk.h"
#include "world/world_objects.h"

// May be null; the key dispatch and RefreshSpeechHues test it before use.
CSpeechEntry* g_SpeechEntry = nullptr;
// It stands at 50 after the last slot is filled; the next Enter wraps it to 0 before writing.
int32_t g_SpeechHistoryWriteIndex = 0;
bool g_SwallowNextChar = false;

namespace {
constexpr size_t kHistorySize = 50;
constexpr size_t kMaxLine = 128;
constexpr size_t kMaxPartyLine = 116;
// Compared with the line's width before a character is added, so the line can pass it by that one
// character.
constexpr int32_t kMaxLineWidth = 600;

bool UnicodeSpeech() { return GetBoolOption(u"UnicodeSpeech"); }
bool PlayerIsGm() { return g_PlayerObject && g_PlayerObject->graphic == 987; }
bool InParty() { return CPartyTable::Contains(g_PlayerSerial); }

// One byte per unit, with '?' for units above 0xFF, so positions in the narrow and the wide text
// agree.
std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t u : text) out += static_cast<char>(u <= 0xFF ? u : '?');
  return out;
}
std::u16string Widen(std::string_view text) {
  std::u16string out;
  for (char c : text) out += static_cast<char16_t>(static_cast<uint8_t>(c));
  return out;
}

// Shown locally; nothing is sent to the server.
void NoteToSelf(std::u16string_view text) {
  const std::string line = "Note to self: " + Narrow(text);
  ShowSystemMessage(0, 3, line.c_str());
}

// The number 1..10 after a leading "t" of a party line, and the position of
// the text after it; 0 when there is none.
int32_t TellNumber(std::u16string_view text, size_t& after) {
  if (text.empty() || (text[0] != u't' && text[0] != u'T')) return 0;
  size_t i = 1;
  int32_t n = 0;
  // At most three digits are read, so the number cannot overflow. "t10 hi" gives 10 with `after`
  // 3, "t3hello" gives 3 with `after` 2, and "t12" gives 0 and leaves `after` untouched.
  while (i < text.size() && i < 4 && text[i] >= u'0' && text[i] <= u'9') {
    n = n * 10 + (text[i] - u'0');
    ++i;
  }
  if (i == 1 || n < 1 || n > 10) return 0;
  after = i;
  return n;
}

struct ModeStyle {
  const char16_t* label;
  int32_t hue;
  int32_t font;
};
// The mode also serves as the speech type when a line is sent, except 5 and 11, which go to the
// command handlers. Hues and fonts are read at each call, so changed options show at the next
// refresh.
ModeStyle StyleOf(int32_t mode) {
  const int32_t speechHue = PlayerSpeechStyle.hue, speechFont = PlayerSpeechStyle.font;
  switch (mode) {
    case 2: return {u"Emote: ", g_EmoteHue, g_SecondFont};
    case 5: return {u"C: ", 995, speechFont};
    case 8: return {u"Whisper: ", speechHue, speechFont};
    case 9: return {u"Yell: ", speechHue, speechFont};
    case 11: return {u"Party: ", 1153, speechFont};
    case 13: return {u"Guild: ", GetColourOption(u"GuildChatColor"), speechFont};
    case 14: return {u"Alliance: ", GetColourOption(u"AllianceChatColor"), speechFont};
    case 15: return {u"GM: ", 34, speechFont};
    default: return {u"", speechHue, speechFont};
  }
}

int32_t LineWidth(std::u16string_view text, bool wide) {
  if (wide) {
    // The selected Unicode font is shared state: it must be put back, or later text would be drawn
    // and measured in the bark font.
    const int32_t previous = GetUnicodeFontIndex();
    SelectUnicodeFont(GetFontOption(u"BarkFontNumber"));
    const int32_t w = MeasureUnicodeString(text);
    SelectUnicodeFont(previous);
    return w;
  }
  const std::string narrow = Narrow(text);
  return AsciiTextWidth(3, static_cast<int32_t>(narrow.size()), narrow);
}

bool HasGlyph(int32_t ch, bool wide) {
  if (wide) {
    const int32_t previous = GetUnicodeFontIndex();
    SelectUnicodeFont(GetFontOption(u"BarkFontNumber"));
    const bool has = UnicodeFontHasGlyph(static_cast<char16_t>(ch));
    SelectUnicodeFont(previous);
    return has;
  }
  // The 8-bit line has no glyph for a unit above 0xFF.
  return ch >= 0 && ch <= 0xFF && AsciiFontHasGlyph(3, ch);
}

void SendLine(const ServerPrompt& prompt, uint32_t type, std::u16string_view text, bool wideReply) {
  PacketBuffer p;
  // The prompt's own kind decides the packet, not the player's speech option, so each kind of text
  // may need converting here. The Unicode form is cut to 255 units.
  if (prompt.unicode) {
    BuildUnicodePromptReply(p, prompt.serial, prompt.id, type, GetLanguageCode(),
                            text.substr(0, std::min<size_t>(text.size(), 255)));
  } else {
    std::string narrow;
    // A UTF-16 line loses its non-ASCII units here. A line widened from bytes keeps them all,
    // because the low byte restores the original.
    for (char16_t u : text)
      if (wideReply ? u < 0x80 : true) narrow += static_cast<char>(u & 0xFF);
    BuildPromptReply(p, prompt.serial, prompt.id, type, narrow);
  }
  if (!p.Failed()) SendToMainConnection(p);
}
}  // namespace

CSpeechEntry::CSpeechEntry() = default;
CSpeechEntry::~CSpeechEntry() {
  // The handle yields null when the gump is already gone, so it is not deleted twice.
  if (CGump* g = statusLine.Get()) delete g;
}

void CSpeechEntry::SetLine(std::u16string_view text, int32_t newMode) {
  // Cuts the text to 128 units but skips the glyph and width checks that typed characters pass.
  line.assign(text.substr(0, std::min(text.size(), kMaxLine)));
  mode = newMode;
  RefreshText();
}

// Rebuilds what the status line shows from `line` and `mode`, so it has to follow a change to
// either.
void CSpeechEntry::RefreshText() {
  const ModeStyle style = StyleOf(mode);
  std::u16string label = style.label;
  std::u16string body = line;
  if (mode == 11) {
    size_t after = 0;
    // For "t3hello" the screen shows the name of member 3 and "hello", while `line` keeps the "t3"
    // that HandlePartyCommand needs on Enter.
    if (const int32_t n = TellNumber(line, after)) {
      const char* name = CPartyTable::members[n - 1].name;
      // The length is bounded because a name may fill its 32 bytes without a terminator.
      label = u"Tell [" + Widen(std::string_view(name, strnlen(name, 32))) + u"]: ";
      body = line.substr(after);
    }
  }
  shown = label + body;
  // The underscore is the caret, shown while no gump has the focus. It goes into `shown`, never
  // into `line`, so it is not sent.
  if (!FocusedGump) shown += u'_';
  const bool wide = UnicodeSpeech() || mode == 11;
  auto* status = static_cast<CStatusLineGump*>(statusLine.Get());
  // The gump is made on first use, and again if it was closed meanwhile.
  if (!status) {
    const std::string narrow = Narrow(shown);
    status = new CStatusLineGump(narrow.c_str(), style.hue, style.font, false);
    statusLine = status;
  }
  if (wide) {
    status->SetTextWide(shown.c_str(), style.hue);
  } else {
    status->SetText(Narrow(shown).c_str(), style.hue, style.font);
  }
}

// A character over the length limit, without a glyph, or typed when the line is already too wide
// is dropped without notice.
void CSpeechEntry::AppendChar(int32_t ch) {
  const bool wide = UnicodeSpeech() || mode == 11;
  if (line.size() >= (mode == 11 ? kMaxPartyLine : kMaxLine)) return;
  if (!HasGlyph(ch, wide)) return;
  if (LineWidth(line, wide) >= kMaxLineWidth) return;
  line += static_cast<char16_t>(ch);
  RefreshText();
}

// Leaves the mode and the display to the caller; HandleChar resets both afterwards.
void CSpeechEntry::SendPromptReplyWide(uint32_t type, std::u16string_view text) {
  ServerPrompt& prompt = GetServerPrompt();
  SendLine(prompt, type, text, true);
  prompt.active = false;
  line.clear();
}

void CSpeechEntry::SendPromptReply(uint32_t type, std::string_view text) {
  ServerPrompt& prompt = GetServerPrompt();
  // Widened because SendLine takes UTF-16; it narrows the text again for an 8-bit prompt.
  SendLine(prompt, type, Widen(text), false);
  prompt.unicode = false;
  prompt.active = false;
  line.clear();
  mode = 0;
  RefreshText();
}

void CSpeechEntry::HandleChar(int32_t ch) {
  if (!InWorldFlag) return;
  // Dropped once and then cleared, so the character after it is typed normally.
  if (g_SwallowNextChar) {
    g_SwallowNextChar = false;
    return;
  }
  if (ch == 8) {
    if (!line.empty()) {
      line.pop_back();
      // Emote, whisper and yell end as soon as the line is empty. Party, guild and alliance keep
      // their label then, and one more Backspace leaves them.
      if (line.empty() && mode != 11 && mode != 13 && mode != 14 && mode != 15) mode = 0;
    } else if (mode == 11 || mode == 13 || mode == 14) {
      mode = 0;
    }
    RefreshText();
    return;
  }
  if (ch == 13 || ch == 10) {
    // Enter on an empty line returns to normal speech and sends nothing.
    if (line.empty()) {
      mode = 0;
      RefreshText();
      return;
    }
    if (g_SpeechHistoryWriteIndex >= static_cast<int32_t>(kHistorySize)) g_SpeechHistoryWriteIndex = 0;
    const HistoryEntry entry{line, mode};
    // The history grows to 50 entries and then becomes a ring: the 51st line overwrites slot 0.
    if (static_cast<size_t>(g_SpeechHistoryWriteIndex) < history.size())
      history[g_SpeechHistoryWriteIndex] = entry;
    else
      history.push_back(entry);
    ++g_SpeechHistoryWriteIndex;
    // One past the newest entry, so the first Ctrl+Q steps back onto the line just entered.
    historyCursor = g_SpeechHistoryWriteIndex;
    // A copy, because the reply methods clear `line` while the text is still needed.
    const std::u16string text = line;
    // A waiting prompt takes the line whatever its mode; such replies are in the history as well.
    if (GetServerPrompt().active) {
      if (UnicodeSpeech()) {
        SendPromptReplyWide(1, text);
      } else {
        SendPromptReply(1, Narrow(text));
      }
      line.clear();
      mode = 0;
      RefreshText();
      return;
    }
    const int32_t sendMode = mode;
    if (sendMode == 5) {
      // Tested again because a history entry can bring back mode 5. An unknown command is spoken
      // with a leading "=", as the typed "." or "=" was never stored in the line.
      if (PlayerIsGm() && !HandleGmCommand(text)) {
        const std::u16string spoken = u"=" + text;
        SendUnicodeSpeechThrottled(spoken, spoken.size(), 0);
      }
    } else if (sendMode == 11) {
      HandlePartyCommand(text);
    } else if (UnicodeSpeech()) {
      SendUnicodeSpeechThrottled(text, text.size(), static_cast<uint8_t>(sendMode));
    } else {
      const std::string narrow = Narrow(text);
      SendAsciiSpeechThrottled(narrow, narrow.size(), static_cast<uint8_t>(sendMode));
    }
    line.clear();
    mode = 0;
    RefreshText();
    return;
  }
  // A blank after a single prefix character selects a mode and removes the prefix: "! " starts a
  // yell, "; " a whisper. Without a match the blank is ordinary text.
  if (ch == 32 && line.size() == 1) {
    int32_t chosen = -1;
    switch (line[0]) {
      case u'!': chosen = 9; break;
      case u'\'': chosen = 0; break;
      case u':': chosen = 2; break;
      case u';': chosen = 8; break;
      case u'\\': chosen = 13; break;
      case u'|': chosen = 14; break;
      case u'[': chosen = g_GmModeFlag ? 15 : -1; break;
      default: break;
    }
    if (chosen >= 0) {
      mode = chosen;
      line.clear();
      RefreshText();
    } else {
      AppendChar(32);
    }
    return;
  }
  // These prefixes act at once on an empty line and are not stored in it. A prefix whose condition
  // fails falls through and is typed as text.
  if (line.empty()) {
    if (ch == '/') {
      mode = 11;
      RefreshText();
      return;
    }
    if (ch == '\\' && !GetBoolOption(u"IgnoreGuildChat")) {
      mode = 13;
      RefreshText();
      return;
    }
    if (ch == '|' && !GetBoolOption(u"IgnoreAllianceChat")) {
      mode = 14;
      RefreshText();
      return;
    }
    if (ch == '[' && g_GmModeFlag) {
      mode = 15;
      RefreshText();
      return;
    }
    if ((ch == '.' || ch == '=') && PlayerIsGm()) {
      mode = 5;
      return;
    }
  }
  AppendChar(ch);
}

int32_t CSpeechEntry::HandleKeyDown(uint32_t vk, uint32_t keyData) {
  platform::Display& display = platform::GetDisplay();
  // Bit 29 of the key data is the Alt state in a Windows key message; the live key state covers
  // calls without it.
  const bool alt = (keyData & (1u << 29)) != 0 || display.IsKeyDown(platform::vk::kMenu);
  if (alt && (vk == 0x73u || vk == platform::vk::kTab)) return 0;
  // Reported as used, so the key has no effect outside the world or under a modal gump.
  if (!InWorldFlag || ModalGump.Get()) return 1;
  // Directions run clockwise in eighths from Up = 0: Page Up is 1, Right is 2, Home is 7.
  int32_t screen = -1;
  switch (vk) {
    case platform::vk::kUp: screen = 0; break;
    case platform::vk::kPrior: screen = 1; break;
    case platform::vk::kRight: screen = 2; break;
    case platform::vk::kNext: screen = 3; break;
    case platform::vk::kDown: screen = 4; break;
    case platform::vk::kEnd: screen = 5; break;
    case platform::vk::kLeft: screen = 6; break;
    case platform::vk::kHome: screen = 7; break;
    default: break;
  }
  if (screen >= 0) {
    // The walk takes direction + 1 in its own numbering, one less than the
    // screen's: passing the screen direction gives (screen - 1) & 7.
    WalkInDirection(screen, keyData, -1);
    return 1;
  }
  const bool ctrl = display.IsKeyDown(platform::vk::kControl);
  if (ctrl && (vk == 'Q' || vk == 'W') && !history.empty()) {
    const int32_t last = static_cast<int32_t>(history.size()) - 1;
    // Q goes to lower slots and W to higher ones, each wrapping at its end. The cursor may stand
    // one past the last slot after an Enter, which both steps allow for.
    if (vk == 'Q') historyCursor = historyCursor <= 0 ? last : historyCursor - 1;
    else historyCursor = historyCursor >= last ? 0 : historyCursor + 1;
    historyCursor = std::clamp(historyCursor, 0, last);
    line = history[historyCursor].text;
    mode = history[historyCursor].mode;
    RefreshText();
    // The key press also produces a character message, which would otherwise be typed into the
    // recalled line.
    g_SwallowNextChar = true;
  }
  return vk == 'Q' || vk == 'W' || vk == 'V' ? 1 : 0;
}

// ---- party and GM commands -------------------------------------------------------

size_t NextLowercaseWord(std::string_view source, std::string& word) {
  // "Con East" gives the word "con" and position 4, where "East" begins. A text of blanks gives an
  // empty word and its own length.
  word.clear();
  size_t i = 0;
  while (i < source.size() && source[i] == ' ') ++i;
  while (i < source.size() && source[i] != ' ') {
    char c = source[i++];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    word += c;
  }
  if (i < source.size()) ++i;  // the blank after the word
  return i;
}

namespace {
// Writes the number in plain form, so "t03" and "t3" both compare as "t3".
std::string TellWord(int32_t n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "t%d", static_cast<int>(n));
  return buffer;
}
}  // namespace

void HandlePartyCommand(std::u16string_view text) {
  const std::string narrow = Narrow(text);
  std::string word;
  NextLowercaseWord(narrow, word);
  size_t after = 0;
  const int32_t n = TellNumber(text, after);
  // Without this, the word of "t3hello" would be "t3hello" and fail the tell test below. Ten is
  // not rewritten, so it must stand as a word of its own: "t10 hi".
  if (n >= 1 && n <= 9) word = TellWord(n);  // "t3hello" selects t3
  if (word == "rem") {
    if (InParty()) SendPartyRemoveMember(0);
    else ShowSystemMessage(0, 3, "You are not in a party.");
    return;
  }
  if (word == "add") {
    if (!TargetingFlag) SendPartyAddMember(0);
    return;
  }
  if (word == "quit") {
    // Leaving is the removal of the player's own serial.
    SendPartyRemoveMember(g_PlayerSerial);
    return;
  }
  if (word == "accept" || word == "decline") {
    const bool accept = word == "accept";
    if (CPartyTable::invitationPending) {
      if (accept)
        SendPartyAccept(CPartyTable::invitingLeader, CPartyTable::allowLooting ? 1 : 0);
      else SendPartyDecline(CPartyTable::invitingLeader);
    } else if (InParty()) {
      ShowSystemMessage(0, 3, accept ? "You have already joined the party."
                                     : "Too late to decline, you are already in the party. Try /quit.");
    } else {
      ShowSystemMessage(0, 3, "No one has invited you to be in a party.");
    }
    // Cleared in all cases, so a second accept or decline cannot answer the same invitation again.
    CPartyTable::invitationPending = false;
    return;
  }
  // An empty line or "list" ends here, so it does not go out as party chat.
  if (word.empty() || word == "list") return;
  const bool tell = n >= 1 && n <= 10 && word == TellWord(n);
  if (tell) {
    // Member number N is entry N - 1, as the party window numbers them.
    const uint32_t serial = CPartyTable::members[n - 1].serial;
    // Taken from the wide text, which keeps its case and non-Latin letters. A blank after the
    // number stays: "t3 hi" sends " hi".
    const std::u16string_view message = text.substr(after);
    if (InParty() && serial != g_PlayerSerial) {
      // An empty member slot has serial 0, and the message is then dropped without notice.
      if (serial != 0) SendPartyPrivateMessage(serial, message);
    } else {
      NoteToSelf(message);
    }
    return;
  }
  if (InParty()) SendPartyPublicMessage(text);
  else NoteToSelf(text);
}

namespace {
// A static inside the function is built on first use, so the commands can be registered even
// during static initialization of another file.
GmShardCommands& ShardCommands() {
  static GmShardCommands commands;
  return commands;
}
}  // namespace

void SetGmShardCommands(GmShardCommands commands) { ShardCommands() = std::move(commands); }

// True means the word was recognised, even if no handler is set for it; false makes HandleChar
// speak the line instead.
bool HandleGmCommand(std::u16string_view text) {
  const std::string narrow = Narrow(text);
  std::string word;
  const size_t rest = NextLowercaseWord(narrow, word);
  const std::string_view tail = std::string_view(narrow).substr(rest);
  if (word == "next") {
    PacketBuffer p;
    BuildTextCommand(p, 218, tail);
    if (!p.Failed()) SendToMainConnection(p);
    return true;
  }
  const GmShardCommands& shards = ShardCommands();
  if (word == "con") {
    if (shards.connect) shards.connect(tail);
    return true;
  }
  if (word == "dis") {
    if (shards.closeFromMenu) shards.closeFromMenu();
    return true;
  }
  if (word == "sw") {
    if (shards.select) SwitchToShard(shards.select(-1));
    return true;
  }
  return false;
}

// ---- key commands and the target cursor -----------------------------------------

void HandleKeyCommand(int32_t command) {
  if (command <= -1 && command >= -8) {
    // Indexed by -command - 1: command -2 walks up (0) and -5 walks right (2).
    static constexpr int32_t kScreen[8] = {7, 0, 1, 6, 2, 5, 4, 3};
    WalkInDirection(kScreen[-command - 1], 0, -1);
    return;
  }
  // Tab goes to the focused gump alone and is never typed into the speech line.
  if (command == 9) {
    if (CGump* g = FocusedGump.Get()) g->HandleKey(9);
    return;
  }
  // Escape undoes one thing, the first that applies: the server's prompt, the target cursor, the
  // focused gump, then the target displays. The prompt is answered with type 0 and no text, where
  // Enter sends type 1.
  if (command == 27) {
    if (GetServerPrompt().active && g_SpeechEntry) {
      g_SpeechEntry->SendPromptReply(0, "");
    } else if (TargetingFlag) {
      SendTargetCancel();
    } else if (CGump* g = FocusedGump.Get()) {
      g->HandleKey(27);
    } else {
      CloseTargetDisplays();
    }
    // Whatever Escape cancelled, the designer drops its current tool.
    if (HouseDesignManager* design = GetEnvironment().houseDesign) design->CancelTool();
    return;
  }
  if (CGump* g = FocusedGump.Get()) {
    g->HandleKey(command);
  } else if (g_SpeechEntry) {
    g_SpeechEntry->HandleChar(command);
  }
}

// Recolours the text already on screen. A missing or empty status line needs nothing, as
// RefreshText reads the style when it next runs.
void RefreshSpeechHues() {
  if (!g_SpeechEntry) return;
  if (auto* status = static_cast<CStatusLineGump*>(g_SpeechEntry->statusLine.Get())) {
    if (!status->shownText.empty())
      status->SetText(status->shownText.c_str(), PlayerSpeechStyle.hue, PlayerSpeechStyle.font);
  }
}
