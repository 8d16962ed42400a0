// The message store with its list, header, body and date parsers, and the
// address book. Both stores share one lock and hold their records by
// shared ownership.
#include "services/message_store.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <vector>

#include "services/messenger.h"
#include "services/messenger_text.h"
#include "services/messenger_windows.h"
#include "ui/gump_list.h"
#include "windows/paperdoll.h"

using messenger_text::DecimalText;
using messenger_text::Field;
using messenger_text::FoldAZ;
using messenger_text::ReadDecimal;
using messenger_text::StartsWithNoCase;

namespace {

// Kept sorted by recipient name, then time key. The indexes taken and returned below are positions
// in this order, so they hold only until the next insertion or removal.
std::vector<std::shared_ptr<MessageRecord>> g_messages;
// Kept sorted with flagged records first, then by name, then by comment.
std::vector<std::shared_ptr<AddressRecord>> g_addresses;
// Set while a list is parsed when it held a new-address notice.
bool g_newAddressNotice = false;

bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

// The date as the list shows it: month/day/two-digit year.
std::u16string FormatDateText(const std::tm& t) {
  // tm_year counts from 1900, and the second modulo keeps a year before 0 from giving a negative
  // remainder. For 5 March 2004, tm_year is 104, the result is 4, and the text becomes 3/5/04.
  const int year = ((t.tm_year + 1900) % 100 + 100) % 100;
  std::u16string text = DecimalText((t.tm_mon + 1) % 100);
  text += u'/';
  text += DecimalText(t.tm_mday % 100);
  text += u'/';
  if (year < 10) text += u'0';
  text += DecimalText(year);
  return text;
}

// Sorting key of a message. Kept in 64 bits: the year term alone passes
// 2^31 seconds for every year from 1968 on.
int64_t TimeKey(const std::tm& t) {
  // Each year counts as 365 days, so the key serves to order messages and is not a count of
  // seconds since a fixed date.
  const int64_t days = int64_t{t.tm_yday} + 365 * int64_t{t.tm_year};
  return int64_t{t.tm_sec} + 60 * (int64_t{t.tm_min} + 60 * (int64_t{t.tm_hour} + 24 * days));
}

std::string NarrowDate(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    // Characters from 0x80 up are dropped, not replaced, so the fixed-width fields of the date
    // close up over them.
    if (c < 0x80) out.push_back(static_cast<char>(c));
  }
  return out;
}

void StoreMessage(std::shared_ptr<MessageRecord> record) {
  std::lock_guard<std::mutex> lock(MessengerStoreLock());
  // ParseMessageHeader checks the limit too, but the lock is released between that check and this
  // one. A record that arrives at a full store is dropped.
  if (g_messages.size() >= kMaxMessengerRecords) return;
  // upper_bound places a record after those with an equal name and time, so ties stay in order of
  // arrival. The comparison must agree with the order already in the vector, or the search lands
  // in the wrong place.
  const auto at = std::upper_bound(
      g_messages.begin(), g_messages.end(), record,
      [](const std::shared_ptr<MessageRecord>& a, const std::shared_ptr<MessageRecord>& b) {
        if (a->toName != b->toName) return a->toName < b->toName;
        return a->timeKey < b->timeKey;
      });
  g_messages.insert(at, std::move(record));
}

// ---- the mail date ------------------------------------------------------------

class DateReader {
 public:
  // A cursor over text it does not own, which must outlive the reader. The cursor never passes the
  // end of the text, which keeps the subtraction in Chars from wrapping.
  explicit DateReader(std::string_view text) : text_(text) {}
  void SkipSpace() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  // Takes exactly n characters, white space included, or none at all when fewer remain.
  bool Chars(size_t n, std::string& out) {
    if (text_.size() - pos_ < n) return false;
    out = std::string(text_.substr(pos_, n));
    pos_ += n;
    return true;
  }
  // Skips no white space, so "10 :30" fails at the colon while "10: 30" passes, because Number
  // skips the blank after it.
  bool Literal(char c) {
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  // A decimal number after white space; a value outside 32 bits fails.
  bool Number(int& out) {
    SkipSpace();
    size_t p = pos_;
    bool negative = false;
    if (p < text_.size() && (text_[p] == '-' || text_[p] == '+')) negative = text_[p++] == '-';
    const size_t digits = p;
    int64_t value = 0;
    while (p < text_.size() && text_[p] >= '0' && text_[p] <= '9') {
      value = value * 10 + (text_[p++] - '0');
      // Testing after each digit means the value is at most 2147483647 before the next
      // multiplication by ten, so the 64-bit sum cannot overflow.
      if (value > INT32_MAX) return false;
    }
    if (p == digits) return false;
    out = static_cast<int>(negative ? -value : value);
    // The cursor moves past the sign and digits only on success; a failed read leaves it at the
    // sign or first character after the blanks.
    pos_ = p;
    return true;
  }
  bool Word(std::string& out) {
    SkipSpace();
    const size_t start = pos_;
    while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    if (pos_ == start) return false;
    out = std::string(text_.substr(start, pos_ - start));
    return true;
  }
  bool AtEnd() const { return pos_ >= text_.size(); }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Returns the month from 0 as tm_mon wants it, or -1. The string must hold at least three
// characters, which the caller ensures by reading exactly three. Only the letters that tell months
// apart are tested: "Jun" and "Jul" differ in the third, "Apr" and "Aug" in the second.
int MonthFromLetters(const std::string& m) {
  const char a = Upper(m[0]), b = Upper(m[1]), c = Upper(m[2]);
  switch (a) {
    case 'J': return b == 'A' ? 0 : (c == 'N' ? 5 : 6);
    case 'F': return 1;
    case 'M': return c == 'R' ? 2 : 4;
    case 'A': return b == 'P' ? 3 : 7;
    case 'S': return 8;
    case 'O': return 9;
    case 'N': return 10;
    case 'D': return 11;
    default: return -1;
  }
}

// The zone's offset in minutes, or nullopt when the zone is refused.
std::optional<int> ZoneOffset(const std::string& zone) {
  // The length of the zone selects its form. One letter other than J and any two characters count
  // as offset 0.
  switch (zone.size()) {
    case 1: {
      const char z = Upper(zone[0]);
      if (z >= 'A' && z <= 'Z' && z != 'J') return 0;
      return std::nullopt;
    }
    case 2: return 0;
    case 3: {
      // The second letter separates standard from daylight time: "EST" gives -300 and "EDT" gives
      // -240. The third letter is not looked at.
      const bool standard = Upper(zone[1]) == 'S';
      switch (Upper(zone[0])) {
        case 'C': return standard ? -360 : -300;
        case 'E': return standard ? -300 : -240;
        case 'G': return 0;
        case 'M': return standard ? -420 : -360;
        case 'P': return standard ? -480 : -420;
        default: return std::nullopt;
      }
    }
    case 5: {
      for (size_t i = 1; i < 5; ++i) {
        if (zone[i] < '0' || zone[i] > '9') return std::nullopt;
      }
      // Sign, two hour digits, two minute digits: "-0530" gives 5 * 60 + 30 = 330, returned as
      // -330. Any first character but a minus counts as plus.
      const int minutes = ((zone[1] - '0') * 10 + (zone[2] - '0')) * 60 +
                          (zone[3] - '0') * 10 + (zone[4] - '0');
      return zone[0] == '-' ? -minutes : minutes;
    }
    default: return std::nullopt;
  }
}

}  // namespace

// The lock is created on first use, so it exists whatever order static objects are set up in. It
// is not recursive: code holding it must not call functions that take it, such as MessageCount or
// GetAddressRecord.
std::mutex& MessengerStoreLock() {
  static std::mutex lock;
  return lock;
}

// ---- the message store ------------------------------------------------------------

void ParseMessageList(std::u16string_view list) {
  // The list alternates an id line with that message's header lines. The header parser returns
  // where it stopped, normally the next id line, and the loop goes on from there. Lines without a
  // positive number are passed over.
  g_newAddressNotice = false;
  size_t pos = 0;
  while (pos < list.size()) {
    size_t numberEnd = pos;
    const std::optional<int32_t> number = ReadDecimal(list, numberEnd);
    const size_t lf = list.find(u'\n', pos);
    // An id line with no line feed is the end of the text, so no headers can follow it.
    if (lf == std::u16string_view::npos) break;
    pos = lf + 1;
    if (number && *number > 0) pos = ParseMessageHeader(list, pos, *number);
  }
  // Sent once after the whole list, however many notices it held.
  if (g_newAddressNotice) SendMessengerCommand(2, {});
  if (g_MessengerInboxGump != nullptr) g_MessengerInboxGump->RebuildMessageList();
}

size_t ParseMessageHeader(std::u16string_view text, size_t position, int32_t messageId) {
  // Returning the end of the text makes the caller's loop stop, so a full store ends the whole
  // list and not just this message.
  if (MessageCount() >= static_cast<int32_t>(kMaxMessengerRecords)) return text.size();
  auto record = std::make_shared<MessageRecord>();
  record->messageId = messageId;
  std::u16string dateLine;
  bool noticeCandidate = false;
  size_t p = std::min(position, text.size());
  while (p < text.size()) {
    size_t end = p;
    while (end < text.size() && !IsLineEnd(text[end])) ++end;
    const std::u16string_view line = text.substr(p, end - p);
    if (StartsWithNoCase(line, u"To: ")) {
      const std::u16string_view rest = line.substr(4);
      record->toAddress = ExtractDelimitedField(rest, u'<', 256);
      record->toName = ExtractDelimitedField(rest, u'"', 256);
    } else if (StartsWithNoCase(line, u"From: ")) {
      const std::u16string_view rest = line.substr(6);
      record->fromAddress = ExtractDelimitedField(rest, u'<', 256);
      record->fromName = ExtractDelimitedField(rest, u'"', 256);
      // The subject may come before or after this line, so the sender is only noted here and the
      // decision waits until all headers are read.
      if (StartsWithNoCase(rest, u"\"0\"<0@0>(0)")) noticeCandidate = true;
    } else if (StartsWithNoCase(line, u"Date: ")) {
      dateLine = Field(line.substr(6));
    } else if (StartsWithNoCase(line, u"Subject: ")) {
      record->subject = Field(line.substr(9));
    } else if (StartsWithNoCase(line, u"Read: ")) {
      // Nothing after the label counts as unread.
      record->readState = line.size() > 6 ? line[6] - u'0' : 0;
    } else {
      size_t q = 0;
      const std::optional<int32_t> next = ReadDecimal(line, q);
      // The position stays at the start of this line, so ParseMessageList can read the id again.
      // Other unknown lines, blank ones included, are skipped.
      if (next && *next > 0) break;  // the next message's id line
    }
    p = end;
    // A CR LF pair is two line-end characters, so up to two are taken. With bare line feeds the
    // second step also takes an empty line that follows.
    if (p < text.size() && IsLineEnd(text[p])) ++p;
    if (p < text.size() && IsLineEnd(text[p])) ++p;
  }

  // Both sender and subject must match. A notice is not stored: command 8 goes out with its id,
  // and parsing continues after it.
  if (noticeCandidate && StartsWithNoCase(record->subject, u"NEW_ADDRESS")) {
    g_newAddressNotice = true;
    SendMessengerCommand(8, DecimalText(messageId));
    return p;
  }
  std::tm fields{};
  // A date that cannot be parsed leaves the text and key at their initial values; the message is
  // stored all the same.
  if (ParseMailDate(fields, NarrowDate(dateLine)) == 0) {
    record->dateText = FormatDateText(fields);
    record->timeKey = TimeKey(fields);
  }
  StoreMessage(std::move(record));
  return p;
}

// Takes a reply that starts with a message id, stores its body in the matching record and returns
// that record's index, or -1 when nothing was stored.
int32_t FindMessageBody(std::u16string_view text) {
  size_t p = 0;
  const std::optional<int32_t> id = ReadDecimal(text, p);
  if (!id) return -1;
  // Reads the vector directly, so the lock must be held around each call.
  auto findIndex = [&]() -> int32_t {
    for (size_t i = 0; i < g_messages.size(); ++i) {
      if (g_messages[i]->messageId == *id) return static_cast<int32_t>(i);
    }
    return -1;
  };
  {
    // The lock is held just for this first look. It must be free before SendMessengerCommand and
    // the text work below, and the list may change meanwhile, so the index is sought again before
    // the body is stored.
    std::lock_guard<std::mutex> lock(MessengerStoreLock());
    if (findIndex() < 0) return -1;
  }
  const size_t crlf = text.find(u"\r\n");
  // The marker must be the line right after the id, as in "12", CR LF, "DEAD", CR LF.
  if (crlf != std::u16string_view::npos && StartsWithNoCase(text.substr(crlf), u"\r\nDEAD\r\n")) {
    SendMessengerCommand(9, {});
    return -1;
  }
  // The search starts at the line end of the id line, not after it, so an empty line directly
  // below the id is found too. Without an empty line the body is empty but still marked as loaded.
  const size_t from = crlf == std::u16string_view::npos ? text.size() : crlf;
  const size_t blank = text.find(u"\r\n\r\n", from);
  std::u16string body(blank == std::u16string_view::npos ? std::u16string_view{}
                                                          : text.substr(blank + 4));
  // A final line holding a single dot ends the text and is cut with the line end before it: "Hi"
  // followed by those five characters leaves "Hi".
  if (body.size() >= 5 && body.compare(body.size() - 5, 5, u"\r\n.\r\n") == 0) body.resize(body.size() - 5);
  std::lock_guard<std::mutex> lock(MessengerStoreLock());
  const int32_t index = findIndex();
  if (index < 0) return -1;
  g_messages[static_cast<size_t>(index)]->bodyLoaded = true;
  g_messages[static_cast<size_t>(index)]->body = std::move(body);
  return index;
}

void DeleteMessage(int32_t index) {
  std::lock_guard<std::mutex> lock(MessengerStoreLock());
  if (index < 0 || static_cast<size_t>(index) >= g_messages.size()) return;
  // Later messages move down by one index. A caller that still holds the record's shared pointer
  // keeps the record alive.
  g_messages.erase(g_messages.begin() + index);
}

void ClearMessages() {
  std::lock_guard<std::mutex> lock(MessengerStoreLock());
  g_messages.clear();
}

void ResetMessageStore() {
  // Resetting differs from ClearMessages by also setting the list state, which is written before
  // the store's lock is taken.
  MessengerListState = 3;
  std::lock_guard<std::mutex> lock(MessengerStoreLock());
  g_messages.clear();
}

int32_t CountUnreadMessages() {
  std::lock_guard<std::mutex> lock(MessengerStoreLock());
  return static_cast<int32_t>(
      std::count_if(g_messages.begin(), g_messages.end(),
                    [](const std::shared_ptr<MessageRecord>& m) { return m->readState == 0; }));
}

int32_t MessageCount() {
  std::lock_guard<std::mutex> lock(MessengerStoreLock());
  return static_cast<int32_t>(g_messages.size());
}

std::shared_ptr<MessageRecord> GetMessageRecord(int32_t index) {
  std::lock_guard<std::mutex> lock(MessengerStoreLock());
  // An index outside the list gives null, so callers can pass one that has gone stale and must
  // test the result.
  if (index < 0 || static_cast<size_t>(index) >= g_messages.size()) return nullptr;
  return g_messages[static_cast<size_t>(index)];
}

void RefreshMessengerGumps() {
  for (CGump* g = g_TopLevelHead; g != nullptr; g = g->next) {
    if (g->IsPaperdollGump()) static_cast<CPaperdollGump*>(g)->MarkDirty();
  }
  CGump* windows[] = {g_MessengerInboxGump, g_MessengerReadGump, g_MessengerComposeGump};
  for (CGump* w : windows) {
    if (w != nullptr) w->Resize(w->width, w->height, 0);
  }
}

// Returns 0, or -1 for blank text, -2 for a malformed date or refused zone, and -3 or -4 when the
// time conversion fails. The output is written only on success.
int ParseMailDate(std::tm& out, std::string_view text) {
  DateReader reader(text);
  reader.SkipSpace();
  if (reader.AtEnd()) return -1;
  std::string weekday, month, zone;
  int day = 0, hours = 0, minutes = 0, seconds = 0, year = 0;
  // Counts the fields read in order, stopping at the first that fails. "Mon, Jan 5 10:20:30 2004
  // EST" gives 8; without the zone it gives 7, the least accepted.
  int fields = 0;
  // "%4c %3c %d %d:%d:%d %d %s"
  if (reader.Chars(4, weekday)) {
    ++fields;
    reader.SkipSpace();
    if (reader.Chars(3, month)) {
      ++fields;
      if (reader.Number(day)) {
        ++fields;
        if (reader.Number(hours)) {
          ++fields;
          if (reader.Literal(':') && reader.Number(minutes)) {
            ++fields;
            if (reader.Literal(':') && reader.Number(seconds)) {
              ++fields;
              if (reader.Number(year)) {
                ++fields;
                if (reader.Word(zone)) ++fields;
              }
            }
          }
        }
      }
    }
  }
  if (fields < 7) return -2;
  const int monthIndex = MonthFromLetters(month);
  if (monthIndex < 0) return -2;
  // Without a zone the date is universal time.
  const std::optional<int> offset = fields == 7 ? std::optional<int>(0) : ZoneOffset(zone);
  if (!offset) return -2;

  // The fields are read as local wall time, moved by the zone's offset, and
  // given back as local time: the zone's wall time less its offset, whatever
  // the local zone (outside daylight-saving changes).
  std::tm t{};
  // The subtraction is done in 64 bits and clamped, because a year near the lowest 32-bit value
  // would overflow an int.
  t.tm_year = static_cast<int>(std::max<int64_t>(int64_t{year} - 1900, INT32_MIN));
  t.tm_mon = monthIndex;
  t.tm_mday = day;
  t.tm_hour = hours;
  t.tm_min = minutes;
  t.tm_sec = seconds;
  // Zero makes mktime read the fields as standard time instead of deciding for itself whether
  // daylight saving applies.
  t.tm_isdst = 0;
  const time_t asLocal = std::mktime(&t);
  if (asLocal == static_cast<time_t>(-1)) return -3;
  // EST is -300 minutes, so subtracting it adds 18000 seconds and 10:20:30 becomes 15:20:30.
  const time_t moment = asLocal - static_cast<time_t>(*offset) * 60;
  std::tm local{};
  if (localtime_r(&moment, &local) == nullptr) return -4;
  out = local;
  return 0;
}

// Returns the text between the opening character and its partner, or empty when the opening one is
// absent from the line. Without a closing character it runs to the line's end. The capacity leaves
// room for a terminator, so 256 allows 255 characters.
std::u16string ExtractDelimitedField(std::u16string_view line, char16_t open, size_t capacity) {
  size_t i = 0;
  while (i < line.size() && line[i] != open && !IsLineEnd(line[i])) ++i;
  if (i >= line.size() || line[i] != open || capacity == 0) return {};
  // A character that is no bracket, such as the double quote, closes itself.
  char16_t close = open;
  switch (open) {
    case u'(': close = u')'; break;
    case u'<': close = u'>'; break;
    case u'{': close = u'}'; break;
    case u'[': close = u']'; break;
    default: break;
  }
  std::u16string out;
  for (size_t j = i + 1; j < line.size() && out.size() + 1 < capacity; ++j) {
    const char16_t c = line[j];
    if (c == close || IsLineEnd(c)) break;
    out.push_back(c);
  }
  return out;
}

// ---- the address book -----------------------------------------------------------------

void ParseAddressList(std::u16string_view list) {
  // Adds to the records already present, without clearing them first. A line that begins with a
  // dot ends the list, and a last line without a line feed is still parsed.
  size_t pos = 0;
  while (pos < list.size() && list[pos] != u'.') {
    const size_t lf = list.find(u'\n', pos);
    ParseAddressLine(list.substr(pos, lf == std::u16string_view::npos ? lf : lf - pos));
    if (lf == std::u16string_view::npos) break;
    pos = lf + 1;
  }
  if (g_MessengerAddressBookGump != nullptr) g_MessengerAddressBookGump->RebuildAddressList();
  if (g_MessengerRecipientGump != nullptr) g_MessengerRecipientGump->RebuildAddressList();
}

void ParseAddressLine(std::u16string_view line) {
  if (AddressCount() >= static_cast<int32_t>(kMaxMessengerRecords)) return;
  auto record = std::make_shared<AddressRecord>();
  record->address = ExtractDelimitedField(line, u'<', 256);
  record->name = ExtractDelimitedField(line, u'"', 256);
  record->comment = ExtractDelimitedField(line, u'(', 256);
  // The first character is compared with the codes 1 to 5, not with the digits "1" to "5".
  record->kindFlag = !record->comment.empty() && record->comment[0] >= 1 && record->comment[0] <= 5;
  std::lock_guard<std::mutex> lock(MessengerStoreLock());
  // Checked again because the lock was free while the record was built.
  if (g_addresses.size() >= kMaxMessengerRecords) return;
  const auto at = std::upper_bound(
      g_addresses.begin(), g_addresses.end(), record,
      [](const std::shared_ptr<AddressRecord>& a, const std::shared_ptr<AddressRecord>& b) {
        // When the flags differ, a goes first exactly if it is the flagged one.
        if (a->kindFlag != b->kindFlag) return a->kindFlag;
        if (a->name != b->name) return a->name < b->name;
        return a->comment < b->comment;
      });
  g_addresses.insert(at, std::move(record));
}

void DeleteAddress(int32_t index) {
  std::lock_guard<std::mutex> lock(MessengerStoreLock());
  if (index < 0 || static_cast<size_t>(index) >= g_addresses.size()) return;
  g_addresses.erase(g_addresses.begin() + index);
}

void ClearAddressBook() {
  std::lock_guard<std::mutex> lock(MessengerStoreLock());
  g_addresses.clear();
}

void ResetAddressBook() {
  std::lock_guard<std::mutex> lock(MessengerStoreLock());
  g_addresses.clear();
}

int32_t AddressCount() {
  std::lock_guard<std::mutex> lock(MessengerStoreLock());
  return static_cast<int32_t>(g_addresses.size());
}

std::shared_ptr<AddressRecord> GetAddressRecord(int32_t index) {
  std::lock_guard<std::mutex> lock(MessengerStoreLock());
  if (index < 0 || static_cast<size_t>(index) >= g_addresses.size()) return nullptr;
  return g_addresses[static_cast<size_t>(index)];
}

std::u16string FormatAddressLine(const AddressRecord& record) {
  // Writes the three fields in the delimiters that ParseAddressLine looks for, so a line made here
  // can be read by it.
  std::u16string line = u"<";
  line += record.address;
  line += u"> \"";
  line += record.name;
  line += u"\" (";
  line += record.comment;
  line += u")";
  return line;
}
