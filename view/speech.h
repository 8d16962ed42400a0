// Speech in and out, the speech throttle and the speech entry line.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/session.h"
#include "ui/gump.h"

// The player's speech hue and font are session state (core/session.h).

// The speech budget shared with the speech throttle: spent amount (never
// below 0) and the clock value of its last decay; the rate is "SpamLimit".
struct SpeechBudget {
  int32_t spent = 0;
  uint32_t lastDecay = 0;
};
extern SpeechBudget g_SpeechBudget;
// Reduces the spent budget by the time since the last decay times the rate.
void DecaySpeechBudget(uint32_t now, uint32_t ratePerSecond);

// ---- incoming -------------------------------------------------------------------

// Set by the first GM message of a run (type 15), cleared by type 16; it
// allows the GM mode of the speech line.
extern bool g_GmModeFlag;
// Packet 0xAE (id first).
void HandleUnicodeSpeechPacket(std::span<const uint8_t> packet);
// Shows a text by its speech type: over its speaker or as a system text.
void DisplayIncomingSpeech(uint32_t serial, uint16_t graphic, uint8_t type, uint16_t hue,
                           uint16_t font, const char* language, const char* name,
                           const char16_t* text);
// The obscenity filters over a UTF-16 text, in place.
void FilterSpeechObscenity(std::u16string& text);

// ---- outgoing -------------------------------------------------------------------

// The first `length` units of the text as speech of the type (0xAD).
void SendUnicodeSpeech(std::u16string_view text, size_t length, uint8_t type);
// The keyword form when the text matches the keyword table: the number of
// ids sent, 0 when nothing was sent.
int32_t SendUnicodeSpeechWithKeywords(std::u16string_view text, size_t length, uint8_t type);
// The UTF-8 bytes of `count` units (1, 2 or 3 bytes each) into `out` when
// given; the byte count.
size_t EncodeSpeechUtf8(std::string* out, std::u16string_view text, size_t count);
// A pattern "*word*": the word stands in the text between the text's ends,
// blanks or punctuation.
bool MatchesKeywordWord(std::string_view text, std::string_view keyword);
// The keyword ids a lower-cased UTF-8 text matches, ascending, no repeats.
std::vector<uint16_t> MatchSpeechKeywords(std::string_view text);

void SendUnicodeSpeechThrottled(std::u16string_view text, size_t length, uint8_t type);
void SendAsciiSpeechThrottled(std::string_view text, size_t length, uint8_t type);
// Widened and sent at once, without the throttle.
void SendAsciiSpeechAsUnicode(std::string_view text, uint8_t type = 0);
bool CanSendSpeechNow();
void AddSpeechCost(int32_t n);
void QueueThrottledSpeech(std::string_view text, size_t length, uint8_t type);
void QueueUnicodeSpeech(std::u16string_view text, size_t length, uint8_t type);
// Sends queued lines while the budget allows (every world step).
void FlushSpeechQueue();
void ShowSpeechQueuedNotice();
// "SpamLimit", at least 1.
int32_t SpeechRateLimit();
struct QueuedSpeech {
  bool wide = false;
  std::u16string wideText;
  std::string text;
  size_t length = 0;
  uint8_t type = 0;
};
const std::deque<QueuedSpeech>& SpeechQueue();
void ClearSpeechQueue();

// ---- the speech line ----------------------------------------------------------------

class CStatusLineGump;

class CSpeechEntry {
 public:
  CSpeechEntry();
  virtual ~CSpeechEntry();
  // A key-down for the speech line; non-zero when the line used the key.
  virtual int32_t HandleKeyDown(uint32_t virtualKey, uint32_t keyData);
  // A typed character for the line.
  virtual void HandleChar(int32_t ch);
  void AppendChar(int32_t ch);
  void RefreshText();
  void SendPromptReply(uint32_t type, std::string_view text);
  void SendPromptReplyWide(uint32_t type, std::u16string_view text);
  // Replaces the line (the party window writes a "/" line).
  void SetLine(std::u16string_view text, int32_t mode);

  struct HistoryEntry {
    std::u16string text;
    int32_t mode = 0;
  };
  std::u16string line;
  int32_t mode = 0;
  GumpHandle statusLine;
  std::vector<HistoryEntry> history;
  int32_t historyCursor = 0;
  // The text and label the status line shows now.
  std::u16string shown;
};
extern CSpeechEntry* g_SpeechEntry;
// The next history slot (0..49) and the flag that drops the character
// message of a history key.
extern int32_t g_SpeechHistoryWriteIndex;
extern bool g_SwallowNextChar;

// The party command of a "/" line; the GM command of a "." line (false when
// the word is none).
void HandlePartyCommand(std::u16string_view text);
bool HandleGmCommand(std::u16string_view text);
// The GM line's additional-shard commands ("con NAME", "dis", "sw") are the
// shard connections' own, which the packet handlers register; a command
// without one does nothing.
struct ShardEntry;
struct GmShardCommands {
  std::function<void(std::string_view name)> connect;
  std::function<void()> closeFromMenu;
  // The entry of a socket (-1: picked from the shard menu).
  std::function<ShardEntry*(int socket)> select;
};
void SetGmShardCommands(GmShardCommands commands);
// The first blank-delimited word from `source`, A-Z lowered; the position
// after the word and one blank.
size_t NextLowercaseWord(std::string_view source, std::string& word);

// Typed-character dispatch: -1..-8 walk, other codes go to the focused gump
// or the speech line.
void HandleKeyCommand(int32_t command);
// A system message line in the game view and the journal.
void ShowSystemMessage(int32_t hue, int32_t font, const char* text);
// The same for UTF-16 text; `language` may be null.
void ShowSystemMessageWide(int32_t hue, int32_t font, const char16_t* text, const char* language);

// The help request 0x9B (the help menu command and the help buttons).
void SendHelpRequest();
