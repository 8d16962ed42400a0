/*
 * Turns received speech packets into overhead texts or system lines, and the player's own lines
 * into 0xAD packets. An incoming packet is decoded into bounded local copies, then its type
 * decides the channel, the checks and the colours. An outgoing line passes the throttle first,
 * then goes out in the keyword form when the keyword table matches and in the plain UTF-16 form
 * otherwise. Lines over the budget wait in a queue that moves only when FlushSpeechQueue is called
 * and DecaySpeechBudget has lowered the shared g_SpeechBudget.
 */
#include "view/speech.h"

#include <algorithm>
#include <cstring>

#include "core/cliloc.h"
#include "core/config.h"
#include "core/language.h"
#include "core/options.h"
#include "core/wide_string.h"
#include "net/connection.h"
#include "net/packets.h"
#include "ui/gump_manager.h"
#include "view/bark.h"
#include "view/world_view.h"
#include "world/world_objects.h"

bool g_GmModeFlag = false;

namespace {
// Oldest line at the front; it holds 8-bit and UTF-16 lines together so that both kinds keep their
// common order.
std::deque<QueuedSpeech> g_Queue;

// Incoming text is cut at this many UTF-16 units.
constexpr size_t kMaxSpeechUnits = 5000;

// One unit per byte, so lengths stay valid across the conversion. The step through uint8_t
// prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
std::u16string Widen(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char c : text) out += static_cast<char16_t>(static_cast<uint8_t>(c));
  return out;
}

std::u16string WideFromCString(const char* text) { return Widen(text ? text : ""); }

// The field is always four bytes with at most three letters, so it ends in a zero; a null language
// gives four zeros.
void WriteLanguage(PacketBuffer& p) {
  uint8_t code[4] = {};
  const char* lang = GetLanguageCode();
  for (size_t i = 0; i < 3 && lang && lang[i]; ++i) code[i] = static_cast<uint8_t>(lang[i]);
  WriteBytes(p, code, 4);
}

void WriteHeader(PacketBuffer& p, uint8_t type, uint16_t hue, uint16_t font) {
  BeginPacket(p, 0xAD);
  WriteUInt8(p, type);
  WriteUInt16BE(p, hue);
  WriteUInt16BE(p, font);
  WriteLanguage(p);
}

// The text goes out as big-endian UTF-16 with a zero unit at the end. A packet that failed to
// build is dropped without a message.
void SendPlain(std::u16string_view text, uint8_t type, uint16_t hue, uint16_t font) {
  PacketBuffer p;
  WriteHeader(p, type, hue, font);
  for (char16_t u : text) WriteUInt16BE(p, u);
  WriteUInt16BE(p, 0);
  if (!p.Failed()) SendToMainConnection(p);
}

// The limit of 0x80 keeps the bytes of multi-byte UTF-8 characters from counting as word
// boundaries. The unsigned cast is required because ispunct is undefined for negative values other
// than EOF.
bool IsSpeechPunctuation(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x80 && std::ispunct(u) != 0;
}

// Bytes from 0x80 up are left alone, so UTF-8 sequences survive.
std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

void ShowSpeechSystemText(uint16_t hue, uint16_t font, const char* language,
                          const std::u16string& text) {
  g_BarkPrefixMode = 1;
  new CUnicodeBarkGump(nullptr, text.c_str(), hue, font, language, nullptr);
}
}  // namespace

// ---- incoming -------------------------------------------------------------------

void FilterSpeechObscenity(std::u16string& text) {
  // One byte per unit, with a blank for each non-ASCII unit, so an index means the same position
  // in both strings.
  std::string narrow(text.size(), ' ');
  for (size_t i = 0; i < text.size(); ++i)
    narrow[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : ' ';
  std::string filtered = narrow;
  FilterObscenityAscii(filtered.data());
  // Comparing with the unfiltered copy writes back just the positions the ASCII filter changed; a
  // non-ASCII unit that became a blank above keeps its value.
  for (size_t i = 0; i < text.size() && i < filtered.size(); ++i)
    if (filtered[i] != narrow[i]) text[i] = static_cast<uint8_t>(filtered[i]);
  FilterObscenityWide(text.data());
}

void DisplayIncomingSpeech(uint32_t serial, uint16_t, uint8_t type, uint16_t hue, uint16_t font,
                           const char* language, const char* name, const char16_t* rawText) {
  if (!name || !rawText || IsDeathScreenShown()) return;
  std::u16string text(rawText);
  if (GetBoolOption(u"ObscenityFilter")) FilterSpeechObscenity(text);
  // The guild, alliance and GM lines use the player's own font instead of the one in the packet.
  const uint16_t speechFont = PlayerSpeechStyle.font;
  switch (type) {
    case 0: case 2: case 3: case 4: case 7: case 8: case 9: {
      CItem* o = FindObjectBySerial(serial);
      if (!o) {
        ShowSpeechSystemText(hue, font, language, text);
        return;
      }
      if (IsIgnored(serial)) return;
      // A text in another language waits for its translation, which names
      // the speaker in the journal when it comes.
      if (type != 7 && RequestSpeechTranslation(o, WideFromCString(name), text, language)) return;
      SetNextBarkSpeaker(name, 2);
      if (JournalTextOfClosedContainer(o, text.c_str(), hue)) return;
      // Type 7 replaces all texts over the object, while the other types trim them and add one
      // more.
      if (type == 7) o->ClearOverheadTexts();
      else o->TrimOverheadTexts();
      new CUnicodeBarkGump(o, text.c_str(), hue, font, language, nullptr);
      return;
    }
    case 6: {
      // Serial 0xFFFFFFFF means there is no speaker. Text of this type without a usable object
      // still appears, as a system line, and no translation is requested for it.
      CItem* o = serial != 0xFFFFFFFFu ? FindObjectBySerial(serial) : nullptr;
      if (o && !IsIgnored(serial)) {
        SetNextBarkSpeaker(name, 3);
        if (JournalTextOfClosedContainer(o, text.c_str(), hue)) return;
        o->TrimOverheadTexts();
        new CUnicodeBarkGump(o, text.c_str(), hue, font, language, FindGumpShowingParent(o));
      } else {
        ShowSpeechSystemText(hue, font, language, text);
      }
      return;
    }
    case 13:
      if (GetBoolOption(u"IgnoreGuildChat")) return;
      // Name "Ann" and text "hi" give "[Guild][Ann]: hi".
      ShowSpeechSystemText(static_cast<uint16_t>(GetColourOption(u"GuildChatColor")), speechFont,
                           language, u"[Guild][" + WideFromCString(name) + u"]: " + text);
      return;
    case 14:
      if (GetBoolOption(u"IgnoreAllianceChat")) return;
      ShowSpeechSystemText(static_cast<uint16_t>(GetColourOption(u"AllianceChatColor")),
                           speechFont, language,
                           u"[Alliance][" + WideFromCString(name) + u"]: " + text);
      return;
    case 15:
    case 16:
      // The flag makes the notice appear once per run: later messages of type 15 skip it until a
      // type 16 clears the flag. Both types go on to show their own line below.
      if (type == 15 && !g_GmModeFlag) {
        g_GmModeFlag = true;
        CWideString notice;
        GetClilocString(notice, 1074834);
        if (notice.CStr()) ShowSystemMessageWide(34, speechFont, notice.CStr(), language);
      } else if (type == 16) {
        g_GmModeFlag = false;
      }
      ShowSpeechSystemText(34, speechFont, language,
                           u"[GM][" + WideFromCString(name) + u"]: " + text);
      return;
    default:
      return;  // 1, 5, 10, 11, 12 and above 16
  }
}

void HandleUnicodeSpeechPacket(std::span<const uint8_t> packet) {
  if (packet.size() < 3) return;
  // The smaller of the declared and the received length bounds all reads, so a wrong length field
  // cannot lead past the buffer.
  const size_t total = std::min<size_t>(GetPacketLength(packet), packet.size());
  // Bytes beyond the end read as 0, so a short packet yields zero fields and empty strings.
  auto at = [&](size_t i) -> uint8_t { return i < total ? packet[i] : 0; };
  // Big-endian: bytes 0x03 0xB2 give 0x03B2.
  auto u16 = [&](size_t i) { return static_cast<uint16_t>(at(i) << 8 | at(i + 1)); };
  const uint32_t serial = uint32_t(at(3)) << 24 | uint32_t(at(4)) << 16 | uint32_t(at(5)) << 8 |
                          at(6);
  const uint16_t graphic = u16(7);
  const uint8_t type = at(9);
  const uint16_t hue = u16(10);
  const uint16_t font = u16(12);
  // Name and language may fill their fields: bounded, terminated copies.
  char language[4] = {};
  for (size_t i = 0; i < 3; ++i) language[i] = static_cast<char>(at(14 + i));
  char name[31] = {};
  for (size_t i = 0; i < 30; ++i) name[i] = static_cast<char>(at(18 + i));
  std::u16string text;
  // The text starts after the 30-byte name at 18. It ends at a zero unit, at the cap or at the
  // packet's end, and an odd last byte is ignored.
  for (size_t i = 48; i + 1 < total && text.size() < kMaxSpeechUnits; i += 2) {
    const char16_t u = static_cast<char16_t>(packet[i] << 8 | packet[i + 1]);
    if (u == 0) break;
    text += u;
  }
  DisplayIncomingSpeech(serial, graphic, type, hue, font, language, name, text.c_str());
}

// ---- outgoing -------------------------------------------------------------------

size_t EncodeSpeechUtf8(std::string* out, std::u16string_view text, size_t count) {
  // With a null `out` the loop just counts, by the same branches that write.
  size_t bytes = 0;
  for (size_t i = 0; i < count && i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u < 0x80) {
      if (out) *out += static_cast<char>(u);
      bytes += 1;
    } else if (u < 0x800) {
      // Unit 0xE9 becomes 0xC3 0xA9.
      if (out) {
        *out += static_cast<char>(0xC0 | (u >> 6));
        *out += static_cast<char>(0x80 | (u & 0x3F));
      }
      bytes += 2;
    } else {
      // Unit 0x20AC becomes 0xE2 0x82 0xAC.
      if (out) {
        *out += static_cast<char>(0xE0 | (u >> 12));
        *out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (u & 0x3F));
      }
      bytes += 3;
    }
  }
  return bytes;
}

bool MatchesKeywordWord(std::string_view text, std::string_view keyword) {
  if (keyword.size() < 2) return false;
  const std::string_view word = keyword.substr(1, keyword.size() - 2);
  // An empty word, from "**", would be found at each position, so it matches nothing.
  if (word.empty()) return false;
  // "*bank*" matches "the bank!" but not "banker". A hit with a bad boundary does not end the
  // search, as a later one may stand alone.
  for (size_t pos = text.find(word); pos != std::string_view::npos;
       pos = text.find(word, pos + 1)) {
    const bool startOk = pos == 0 || text[pos - 1] == ' ' || IsSpeechPunctuation(text[pos - 1]);
    const size_t end = pos + word.size();
    const bool endOk = end == text.size() || text[end] == ' ' || IsSpeechPunctuation(text[end]);
    if (startOk && endOk) return true;
  }
  return false;
}

std::vector<uint16_t> MatchSpeechKeywords(std::string_view text) {
  std::vector<uint16_t> ids;
  for (const SpeechKeyword& k : GetSpeechKeywords()) {
    const std::string_view pattern = k.text;
    // The number of stars picks the rule: none needs the whole text, one matches the end or the
    // beginning, two match a separate word. Patterns with more stars match nothing.
    const auto stars = std::count(pattern.begin(), pattern.end(), '*');
    bool match = false;
    if (stars == 0) {
      match = text == pattern;
    } else if (stars == 1) {
      if (pattern.front() == '*') {
        match = text.ends_with(pattern.substr(1));
      } else {
        match = text.starts_with(pattern.substr(0, pattern.size() - 1));
      }
    } else if (stars == 2) {
      match = pattern.front() == '*' && pattern.back() == '*' && MatchesKeywordWord(text, pattern);
    }
    // Ids are cut to 12 bits, the width in which they are packed for sending.
    if (match) ids.push_back(static_cast<uint16_t>(k.id & 0x0FFF));
  }
  // Sorting comes first because std::unique removes only neighbouring repeats.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

int32_t SendUnicodeSpeechWithKeywords(std::u16string_view text, size_t length, uint8_t type) {
  std::string utf8;
  EncodeSpeechUtf8(&utf8, text, length);
  utf8 = LowerAscii(std::move(utf8));
  std::vector<uint16_t> ids = MatchSpeechKeywords(utf8);
  if (ids.empty()) return 0;
  // The count itself is sent in 12 bits, so it may not exceed 4095.
  if (ids.size() > 0xFFF) ids.resize(0xFFF);
  // The mask strips the two high flag bits, which are set below to mark the keyword form.
  const bool emote = (type & 0x3F) == 2;
  PacketBuffer p;
  WriteHeader(p, static_cast<uint8_t>(type | 0xC0), emote ? g_EmoteHue : PlayerSpeechStyle.hue,
              emote ? g_SecondFont : PlayerSpeechStyle.font);
  // 12-bit values, most significant bits first: the count, then the ids.
  std::vector<uint16_t> values;
  values.push_back(static_cast<uint16_t>(ids.size()));
  values.insert(values.end(), ids.begin(), ids.end());
  // Rounded up to whole bytes: two ids make three values, 36 bits, so 5 bytes with the last four
  // bits zero.
  std::vector<uint8_t> bits((12 * values.size() + 7) / 8, 0);
  size_t bit = 0;
  for (uint16_t v : values) {
    // Count 1 and id 2 pack to the bytes 0x00 0x10 0x02.
    for (int b = 11; b >= 0; --b, ++bit)
      if (v >> b & 1) bits[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
  }
  // In this form the text is UTF-8 ending in one zero byte, unlike the UTF-16 of SendPlain.
  WriteBytes(p, bits.data(), bits.size());
  WriteBytes(p, utf8.data(), utf8.size());
  WriteUInt8(p, 0);
  // Returning 0 makes SendUnicodeSpeech fall back to the plain form.
  if (p.Failed()) return 0;
  SendToMainConnection(p);
  return static_cast<int32_t>(ids.size());
}

void SendUnicodeSpeech(std::u16string_view text, size_t length, uint8_t type) {
  const std::u16string_view part = text.substr(0, std::min(length, text.size()));
  // An emote is wrapped, "waves" to "*waves*", and leaves before the keyword match.
  if (type == 2) {
    std::u16string emote = u"*" + std::u16string(part) + u"*";
    SendPlain(emote, 2, g_EmoteHue, g_SecondFont);
    return;
  }
  if (SendUnicodeSpeechWithKeywords(part, part.size(), type) != 0) return;
  SendPlain(part, type, PlayerSpeechStyle.hue, PlayerSpeechStyle.font);
}

// The minimum of 1 keeps the division in the queue notice valid and lets an empty budget pass the
// test below.
int32_t SpeechRateLimit() { return std::max(1, GetIntOption(u"SpamLimit")); }
// Tests what is already spent, not the cost of the next line, so one long line may push the budget
// well past the limit.
bool CanSendSpeechNow() { return g_SpeechBudget.spent < SpeechRateLimit(); }
// Summed in 64 bits and clamped, so a large cost cannot wrap to a negative budget.
void AddSpeechCost(int32_t n) {
  g_SpeechBudget.spent = static_cast<int32_t>(
      std::clamp<int64_t>(int64_t(g_SpeechBudget.spent) + n, 0, INT32_MAX));
}

void ShowSpeechQueuedNotice() {
  int64_t queued = 0;
  for (const QueuedSpeech& q : g_Queue) queued += static_cast<int64_t>(q.length);
  const int32_t limit = SpeechRateLimit();
  // With 25 spent, 15 queued and a limit of 10 this gives 3. The callers come here when the budget
  // is used up, so the result is not negative.
  const int64_t seconds = (g_SpeechBudget.spent + queued - limit) / limit;
  const std::string notice =
      "[Spam detected, speech queued for " + std::to_string(seconds) + " seconds]";
  ShowSystemMessage(0, 3, notice.c_str());
}

// Copies the text, since the caller's view need not outlive the wait. The length is kept beside it
// and applied when the line is sent.
void QueueUnicodeSpeech(std::u16string_view text, size_t length, uint8_t type) {
  QueuedSpeech q;
  q.wide = true;
  q.wideText.assign(text);
  q.length = length;
  q.type = type;
  g_Queue.push_back(std::move(q));
}

void QueueThrottledSpeech(std::string_view text, size_t length, uint8_t type) {
  QueuedSpeech q;
  q.text.assign(text);
  q.length = length;
  q.type = type;
  g_Queue.push_back(std::move(q));
}

void SendUnicodeSpeechThrottled(std::u16string_view text, size_t length, uint8_t type) {
  if (CanSendSpeechNow()) {
    SendUnicodeSpeech(text, length, type);
    AddSpeechCost(static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)));
  } else {
    // The notice comes before the queueing, so the seconds shown do not count the new line.
    ShowSpeechQueuedNotice();
    QueueUnicodeSpeech(text, length, type);
  }
}

void SendAsciiSpeechThrottled(std::string_view text, size_t length, uint8_t type) {
  if (CanSendSpeechNow()) {
    SendUnicodeSpeech(Widen(text), length, type);
    AddSpeechCost(static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)));
  } else {
    ShowSpeechQueuedNotice();
    QueueThrottledSpeech(text, length, type);
  }
}

void SendAsciiSpeechAsUnicode(std::string_view text, uint8_t type) {
  const std::u16string wide = Widen(text);
  SendUnicodeSpeech(wide, wide.size(), type);
}

void FlushSpeechQueue() {
  while (!g_Queue.empty() && CanSendSpeechNow()) {
    // Moved out before pop_front destroys the element. The budget was just tested, so the
    // throttled call below sends the line instead of queueing it again, and its cost brings the
    // loop closer to its end.
    QueuedSpeech q = std::move(g_Queue.front());
    g_Queue.pop_front();
    if (q.wide) SendUnicodeSpeechThrottled(q.wideText, q.length, q.type);
    else SendAsciiSpeechThrottled(q.text, q.length, q.type);
  }
}

const std::deque<QueuedSpeech>& SpeechQueue() { return g_Queue; }
void ClearSpeechQueue() { g_Queue.clear(); }
