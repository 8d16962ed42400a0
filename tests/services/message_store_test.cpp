// The message store, the mail date parser, the field extractor and the
// address book.
#include <cstdlib>
#include <ctime>

#include "tests/services/messenger_fixture.h"
#include "windows/paperdoll.h"

namespace {

// Digits are plain ASCII, so widening them one by one gives the UTF-16 text: 17 becomes u"17".
std::u16string messenger_text_id(int id) {
  std::u16string out;
  for (char c : std::to_string(id)) out.push_back(static_cast<char16_t>(c));
  return out;
}

using messenger_test::MessengerTest;
using messenger_test::QueuedLines;

// Builds one list entry as the server sends it. The `to` text serves as both name and address, so
// u"Al" gives the address "Al@x". `extra` follows the subject line and must bring its own line
// breaks.
std::u16string Entry(int id, std::u16string_view to, std::u16string_view date,
                     std::u16string_view extra = u"") {
  std::u16string e = messenger_text_id(id);
  e += u"\r\nTo: <" + std::u16string(to) + u"@x> \"" + std::u16string(to) + u"\" (c)\r\n";
  e += u"From: <9@x> \"Sender\" (c)\r\nDate: " + std::u16string(date) + u"\r\n";
  e += u"Subject: s" + messenger_text_id(id) + u"\r\n" + std::u16string(extra);
  return e;
}

// Ids in store order, which lets a test check sorting with one comparison.
std::vector<int32_t> StoredIds() {
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < MessageCount(); ++i) ids.push_back(GetMessageRecord(i)->messageId);
  return ids;
}

TEST_F(MessengerTest, StoreOrdersByToNameThenTimeAndKeepsArrivalOrder) {
  const std::u16string list = Entry(1, u"Bob", u"Tue, Mar 14 10:00:00 2006 GMT") +
                              Entry(2, u"Al", u"Wed, Mar 15 10:00:00 2006 GMT") +
                              Entry(3, u"Bob", u"Mon, Mar 13 10:00:00 2006 GMT") +
                              Entry(4, u"Al", u"Wed, Mar 15 10:00:00 2006 GMT") +
                              Entry(5, u"Al", u"Tue, Mar 14 09:00:00 2006 GMT");
  ParseMessageList(list);
  // Both names sort before the times: Al's 5 is a day older than 2 and 4, which share a time and
  // stay as they arrived; then Bob's 3 comes before his 1.
  EXPECT_EQ(StoredIds(), (std::vector<int32_t>{5, 2, 4, 3, 1}));
  const auto first = GetMessageRecord(0);
  EXPECT_EQ(first->toName, u"Al");
  EXPECT_EQ(first->toAddress, u"Al@x");
  EXPECT_EQ(first->fromName, u"Sender");
  EXPECT_EQ(first->fromAddress, u"9@x");
  EXPECT_EQ(first->subject, u"s5");
  EXPECT_FALSE(first->bodyLoaded);
  EXPECT_EQ(first->readState, 0);  // no "Read: " line
  EXPECT_EQ(CountUnreadMessages(), 5);
}

TEST_F(MessengerTest, StoreHoldsAtMost1999Records) {
  std::u16string list;
  // All entries share name and date, so they stay in arrival order and the ids show which ones
  // were kept.
  for (int id = 1; id <= 2100; ++id) list += Entry(id, u"Same", u"Tue, Mar 14 10:00:00 2006 GMT");
  ParseMessageList(list);
  ASSERT_EQ(MessageCount(), 1999);
  // The first 1999 arrivals stay and the last 101 are dropped; an index past the end gives null
  // rather than a record.
  EXPECT_EQ(GetMessageRecord(1998)->messageId, 1999);
  EXPECT_EQ(GetMessageRecord(1999), nullptr);
}

TEST_F(MessengerTest, NewAddressNoticeIsDeletedOnTheServerAndAsksForTheBook) {
  // With no connection the commands stay queued, where QueuedLines can read them.
  CGMSSock& socket = UnconnectedSocket();
  const std::u16string notice1 =
      u"17\r\nFrom: \"0\"<0@0>(0)\r\nSubject: NEW_ADDRESS 1\r\n";
  const std::u16string notice2 =
      u"18\r\nfrom: \"0\"<0@0>(0) more\r\nsubject: new_address\r\n";
  // The same sender as the notices but another subject: this one must be stored as an ordinary
  // message.
  const std::u16string notANotice = u"19\r\nFrom: \"0\"<0@0>(0)\r\nSubject: hello\r\n";
  ParseMessageList(notice1 + Entry(3, u"Ann", u"") + notice2 + notANotice);
  // Each notice is deleted by its id, but the book is asked for once, after both deletions.
  EXPECT_EQ(QueuedLines(socket),
            (std::vector<std::u16string>{u"/o 17\r\n", u"/o 18\r\n", u"/b \r\n"}));
  EXPECT_EQ(StoredIds(), (std::vector<int32_t>{19, 3}));  // "" sorts before "Ann"
}

TEST_F(MessengerTest, ListLinesAndHeaderLines) {
  // Lines that hold no id above 0 are skipped; labels match in any case;
  // "Read: " without a digit is unread; a date that does not parse gives
  // an empty date text and a key of 0.
  ParseMessageList(u"0\nnoise\n-4\n7\ntO: <a@x> \"A\"\nREAD: 1\nDate: garbage\n"
                   u"8\r\nTo: <b@x> \"B\"\r\nRead: \r\n");
  // "0", "noise" and "-4" precede the first real entry and leave no record; entries work with bare
  // line feeds as well as CR LF.
  ASSERT_EQ(StoredIds(), (std::vector<int32_t>{7, 8}));
  EXPECT_EQ(GetMessageRecord(0)->readState, 1);
  EXPECT_EQ(GetMessageRecord(0)->dateText, u"");
  EXPECT_EQ(GetMessageRecord(0)->timeKey, 0);
  EXPECT_EQ(GetMessageRecord(1)->readState, 0);
  // Message 7 is read through its upper-case label, which leaves 8 as the one unread message.
  EXPECT_EQ(CountUnreadMessages(), 1);
  // Fields are cut at 255 units.
  ParseMessageList(u"9\nSubject: " + std::u16string(300, u's') + u"\n");
  ASSERT_EQ(GetMessageRecord(0)->messageId, 9);  // no To: name sorts first
  EXPECT_EQ(GetMessageRecord(0)->subject.size(), 255u);
}

TEST_F(MessengerTest, BodiesAreStoredCutAndRefused) {
  CGMSSock& socket = UnconnectedSocket();
  ParseMessageList(Entry(5, u"Ann", u"") + Entry(6, u"Bob", u""));
  struct Case {
    const char* name;
    std::u16string text;
    int32_t index;
    std::u16string body;
  };
  // The cases share two records and run in order: the third must replace the "Hello" left by the
  // first with an empty body.
  const Case cases[] = {
      {"the final dot line is cut", u"5\r\nTo: x\r\n\r\nHello\r\n.\r\n", 0, u"Hello"},
      {"a body without the dot line", u"6\r\nTo: x\r\n\r\nHi\r\nthere", 1, u"Hi\r\nthere"},
      {"no blank line: an empty body", u"5\r\nTo: x\r\n", 0, u""},
      {"the dot line alone", u"5\r\n\r\n\r\n.\r\n", 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The result is the record's index in the store, not its id: message 5 (Ann) is 0 and message
    // 6 (Bob) is 1.
    EXPECT_EQ(FindMessageBody(c.text), c.index);
    EXPECT_TRUE(GetMessageRecord(c.index)->bodyLoaded);
    EXPECT_EQ(GetMessageRecord(c.index)->body, c.body);
  }
  // An unknown id and a text without an id both give -1, and neither asks the server for anything.
  EXPECT_EQ(FindMessageBody(u"77\r\n\r\nx"), -1);
  EXPECT_EQ(FindMessageBody(u"x"), -1);
  EXPECT_TRUE(QueuedLines(socket).empty());
  // A second line of "dead" is a refusal: the list is asked for again with "/s", and the body
  // already stored is left alone.
  EXPECT_EQ(FindMessageBody(u"6\r\ndead\r\nrest"), -1);
  EXPECT_EQ(QueuedLines(socket), (std::vector<std::u16string>{u"/s \r\n"}));
  EXPECT_EQ(GetMessageRecord(1)->body, u"Hi\r\nthere");  // unchanged
}

TEST_F(MessengerTest, ResetLeavesRecordsWithTheRowsThatHoldThem) {
  ParseMessageList(Entry(1, u"Ann", u"") + Entry(2, u"Bob", u""));
  FindMessageBody(u"1\r\n\r\nbody");
  ParseAddressList(u"<a@x> \"A\" (x)\n");
  // What an open list's rows hold.
  std::shared_ptr<MessageRecord> row = GetMessageRecord(0);
  std::shared_ptr<AddressRecord> addressRow = GetAddressRecord(0);
  ResetMessageStore();
  ResetAddressBook();
  EXPECT_EQ(MessengerListState, 3);
  EXPECT_EQ(MessageCount(), 0);
  EXPECT_EQ(AddressCount(), 0);
  EXPECT_EQ(row->toName, u"Ann");
  EXPECT_EQ(row->body, u"body");
  EXPECT_EQ(addressRow->name, u"A");
  // A new list, and the old rows let go: nothing leaks (LeakSanitizer).
  ParseMessageList(Entry(3, u"Cy", u""));
  row.reset();
  addressRow.reset();
  // The store holds one record here, so index 5 is out of range and must leave it for the next
  // call to delete.
  DeleteMessage(5);  // outside the store: nothing
  DeleteMessage(0);
  EXPECT_EQ(MessageCount(), 0);
}

TEST_F(MessengerTest, RefreshMarksPaperdollsAndLaysOutTheWindows) {
  new CMessengerInboxGump(0, 0, 400, 300);
  auto* paperdoll = new CPaperdollGump();
  paperdoll->Link(nullptr);
  // Cleared by hand after linking, so that a 1 below can come only from the refresh.
  paperdoll->needsRedraw = 0;
  RefreshMessengerGumps();
  EXPECT_EQ(paperdoll->needsRedraw, 1);
}

// ---- dates -----------------------------------------------------------------------

class MailDates : public MessengerTest {
 protected:
  void SetUp() override {
    MessengerTest::SetUp();
    const char* tz = std::getenv("TZ");
    // Kept apart from the text, since an unset TZ and an empty one are different states to
    // restore.
    hadTz_ = tz != nullptr;
    // The value is copied because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    if (hadTz_) oldTz_ = tz;
    UseZone("XYZ-3");
  }
  void TearDown() override {
    if (hadTz_) {
      setenv("TZ", oldTz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // The C library keeps its own zone state; tzset makes it read the restored variable before the
    // next test.
    tzset();
    MessengerTest::TearDown();
  }
  // A local zone without daylight saving ("XYZ-3": three hours east of
  // universal time, "ABC+5": five hours west).
  static void UseZone(const char* zone) {
    setenv("TZ", zone, 1);
    // Without tzset, mktime is the call that would pick up the new zone, but other time functions
    // need not.
    tzset();
  }
  // The local zones every date is read in: the result must not depend on it.
  static constexpr const char* kZones[] = {"XYZ-3", "ABC+5"};

 private:
  bool hadTz_ = false;
  std::string oldTz_;
};

// A date's fields are read as local time and moved by the zone's offset, so
// the local result is the zone's wall time less its offset, in any local zone.
TEST_F(MailDates, ReadAsLocalTimeLessTheZoneOffset) {
  // Months count from 0 as in tm_mon, so March is 2, while years are written in full. The date
  // fields matter only when the result is 0.
  struct Case {
    const char* text;
    int result;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  };
  // The offset is subtracted: 10:20:30 at -0500 gives 15:20:30, and at +0130 gives 08:50:30. An
  // unknown sign letter such as 'x' counts as plus. Text that cannot be read gives -2, and an
  // empty or blank one -1.
  const Case cases[] = {
      {"Tue, Mar 14 10:20:30 2006 EST", 0, 2006, 2, 14, 15, 20, 30},
      {"Tue, Mar 14 10:20:30 2006 -0500", 0, 2006, 2, 14, 15, 20, 30},
      {"Tue, Mar 14 10:20:30 2006 EDT", 0, 2006, 2, 14, 14, 20, 30},
      {"Tue, Mar 14 10:20:30 2006 +0130", 0, 2006, 2, 14, 8, 50, 30},
      {"Tue, Mar 14 10:20:30 2006 x0130", 0, 2006, 2, 14, 8, 50, 30},
      {"Tue, Mar 14 10:20:30 2006", 0, 2006, 2, 14, 10, 20, 30},
      {"  Tue, Mar 14 10:20:30 2006 Z", 0, 2006, 2, 14, 10, 20, 30},
      {"Tue, Mar 14 10:20:30 2006 ut", 0, 2006, 2, 14, 10, 20, 30},
      {"Tue, Mar 14 10:20:30 2006 GMT", 0, 2006, 2, 14, 10, 20, 30},
      {"Tue, Mar 14 10:20:30 2006 CST", 0, 2006, 2, 14, 16, 20, 30},
      {"Tue, Mar 14 10:20:30 2006 CDT", 0, 2006, 2, 14, 15, 20, 30},
      {"Tue, Mar 14 10:20:30 2006 MST", 0, 2006, 2, 14, 17, 20, 30},
      {"Tue, Mar 14 10:20:30 2006 MDT", 0, 2006, 2, 14, 16, 20, 30},
      {"Tue, Mar 14 10:20:30 2006 PST", 0, 2006, 2, 14, 18, 20, 30},
      {"Tue, Mar 14 10:20:30 2006 PDT", 0, 2006, 2, 14, 17, 20, 30},
      // Across midnight and the year.
      {"Sat, Dec 31 22:00:00 2005 GMT", 0, 2005, 11, 31, 22, 0, 0},
      {"Sat, Dec 31 23:30:00 2005 PST", 0, 2006, 0, 1, 7, 30, 0},
      {"Sun, Jan 01 01:00:00 2006 +0300", 0, 2005, 11, 31, 22, 0, 0},
      {"Tue, Mar 14 10:20:30 2006 J", -2},
      {"Tue, Mar 14 10:20:30 2006 1", -2},
      {"Tue, Mar 14 10:20:30 2006 ESTX", -2},
      {"Tue, Mar 14 10:20:30 2006 XST", -2},
      {"Tue, Mar 14 10:20:30 2006 +05ab", -2},
      {"Tue, Mar 14 10:20:30 2006 +05000", -2},
      {"Tue, Qqq 14 10:20:30 2006 GMT", -2},
      {"Tue, Mar 14 10-20-30 2006 GMT", -2},
      {"Tue, 14 Mar", -2},
      {"Tue, Mar 14 10:20:30 99999999999 GMT", -2},
      {"", -1},
      {"   ", -1},
  };
  // The whole table runs in both local zones, since a conversion that let the local offset in
  // could pass in one of them by chance.
  for (const char* zone : kZones) {
    UseZone(zone);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(zone) + ": " + c.text);
      // A fresh structure for each case keeps an earlier date from hiding a field that was not
      // written.
      std::tm t{};
      ASSERT_EQ(ParseMailDate(t, c.text), c.result);
      // Nothing is expected of the fields after a failed parse.
      if (c.result != 0) continue;
      EXPECT_EQ(t.tm_year + 1900, c.year);
      EXPECT_EQ(t.tm_mon, c.month);
      EXPECT_EQ(t.tm_mday, c.day);
      EXPECT_EQ(t.tm_hour, c.hour);
      EXPECT_EQ(t.tm_min, c.minute);
      EXPECT_EQ(t.tm_sec, c.second);
    }
  }
}

TEST_F(MailDates, MonthLetters) {
  // Case does not matter. Where the later letters match no month, the first still decides: "Jxx"
  // is July, "Axx" August and "Mxx" May.
  const std::pair<const char*, int> months[] = {
      {"Jan", 0}, {"Feb", 1}, {"Mar", 2}, {"Apr", 3}, {"May", 4},  {"Jun", 5},
      {"Jul", 6}, {"Aug", 7}, {"Sep", 8}, {"Oct", 9}, {"Nov", 10}, {"Dec", 11},
      {"jun", 5}, {"JUL", 6}, {"Jxx", 6}, {"Axx", 7}, {"Mxx", 4},
  };
  for (const auto& [name, index] : months) {
    SCOPED_TRACE(name);
    std::tm t{};
    // Noon on the 15th moves only to 09:00 the same day, so the offset cannot change the month
    // under test.
    const std::string text = std::string("Thu, ") + name + " 15 12:00:00 2009 +0300";
    ASSERT_EQ(ParseMailDate(t, text), 0);
    EXPECT_EQ(t.tm_mon, index);
  }
  std::tm t{};
  // No month begins with X, so there is nothing to fall back on and the parse fails.
  EXPECT_EQ(ParseMailDate(t, "Thu, Xyz 15 12:00:00 2009 GMT"), -2);
}

TEST_F(MailDates, RecordsGetTheDateTextAndA64BitKey) {
  for (const char* zone : kZones) {
    SCOPED_TRACE(zone);
    UseZone(zone);
    // The same three ids are parsed for each zone; without clearing, the count of 3 and the
    // lookups would see the first round's records.
    ClearMessages();
    ParseMessageList(Entry(1, u"A", u"Tue, Mar 14 10:20:30 2006 +0300") +
                     Entry(2, u"B", u"Fri, Jan 01 00:00:00 2010 +0300") +
                     Entry(3, u"C", u"Sat, Dec 31 22:00:00 2005 GMT"));
    ASSERT_EQ(MessageCount(), 3);
    // Looks records up by id, so the checks do not depend on the store's sorting; an unknown id
    // gives null, which the assertion below catches.
    const auto byId = [](int32_t id) {
      for (int32_t i = 0; i < MessageCount(); ++i)
        if (GetMessageRecord(i)->messageId == id) return GetMessageRecord(i);
      return std::shared_ptr<MessageRecord>();
    };
    ASSERT_TRUE(byId(1) && byId(2) && byId(3));
    EXPECT_EQ(byId(1)->dateText, u"3/14/06");
    // 30 + 60 x (20 + 60 x (7 + 24 x (72 + 365 x 106))): past 2^31.
    EXPECT_EQ(byId(1)->timeKey, 30 + 60 * (20 + 60 * (7 + 24 * (72 + 365 * int64_t{106}))));
    EXPECT_GT(byId(1)->timeKey, int64_t{INT32_MAX});
    // Midnight on January 1, 2010 at +0300 is 21:00 the day before, so the text shows the old
    // year.
    EXPECT_EQ(byId(2)->dateText, u"12/31/09");
    EXPECT_EQ(byId(3)->dateText, u"12/31/05");
  }
}

TEST_F(MessengerTest, ExtractDelimitedField) {
  struct Case {
    std::u16string line;
    char16_t open;
    size_t capacity;
    std::u16string field;
  };
  // The search for the opening mark ends at a line break, and so does the field if its closing
  // mark is missing. The capacity includes a terminator: 4 cuts "abcdef" to "abc", and 0 leaves
  // nothing.
  const Case cases[] = {
      {u"x <a@b> y", u'<', 256, u"a@b"},   {u"\"Ann\" (c)", u'"', 256, u"Ann"},
      {u"(comment", u'(', 256, u"comment"}, {u"[x]", u'[', 256, u"x"},
      {u"{x}", u'{', 256, u"x"},           {u"no field", u'<', 256, u""},
      {u"a\r<b>", u'<', 256, u""},         {u"<ab\ncd>", u'<', 256, u"ab"},
      {u"<abcdef>", u'<', 4, u"abc"},      {u"<a>", u'<', 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(messenger_test::Narrow(c.line));
    EXPECT_EQ(ExtractDelimitedField(c.line, c.open, c.capacity), c.field);
  }
}

// ---- the address book ---------------------------------------------------------------

std::vector<std::u16string> BookNames() {
  std::vector<std::u16string> names;
  for (int32_t i = 0; i < AddressCount(); ++i) names.push_back(GetAddressRecord(i)->name);
  return names;
}

TEST_F(MessengerTest, AddressBookOrder) {
  ParseAddressList(u"<b@x> \"Bob\" (friend)\r\n<z@x> \"Zed\" (\x03)\r\n<a@x> \"Al\" (pal)\r\n"
                   u"<b2@x> \"Bob\" (acquaintance)\r\n<y@x> \"Yan\" (\x01)\r\n");
  // Entries whose comment is a control character come first, by name: Yan, Zed. The others follow
  // by name, and the two Bobs by comment, "acquaintance" before "friend", although "friend"
  // arrived first.
  EXPECT_EQ(BookNames(), (std::vector<std::u16string>{u"Yan", u"Zed", u"Al", u"Bob", u"Bob"}));
  EXPECT_TRUE(GetAddressRecord(0)->kindFlag);
  EXPECT_FALSE(GetAddressRecord(2)->kindFlag);
  EXPECT_EQ(GetAddressRecord(3)->comment, u"acquaintance");
  // Identical lines keep their arrival order.
  const auto firstAl = GetAddressRecord(2);
  ParseAddressLine(u"<a@x> \"Al\" (pal)");
  // The two entries have equal text, so the pointers are compared: the older record keeps index 2
  // and the new one goes behind it.
  EXPECT_EQ(GetAddressRecord(2), firstAl);
  EXPECT_NE(GetAddressRecord(3), firstAl);
}

TEST_F(MessengerTest, AddressLinesWithoutTheirMarksAndTheEndOfTheList) {
  // Both windows exist before the list is parsed, so their rows can only come from the update that
  // parsing makes.
  auto* book = new CMessengerAddressBookGump(nullptr, 0, 0, 400, 400);
  auto* picker = new CMessengerRecipientGump(nullptr, 0, 0, 400, 400);
  ParseAddressList(u"Bob (c)\n<only@x>\n.\n<after@x> \"After\" ()\n");
  // "After" is not among them: the line with a single dot ends the list, and what follows it is
  // ignored.
  ASSERT_EQ(AddressCount(), 2);
  // Both names are empty, so the comments order them.
  const auto b = GetAddressRecord(0), a = GetAddressRecord(1);
  EXPECT_EQ(a->address, u"");
  EXPECT_EQ(a->name, u"");
  EXPECT_EQ(a->comment, u"c");
  EXPECT_EQ(b->address, u"only@x");
  EXPECT_EQ(b->comment, u"");
  // Both open lists show the new entries.
  EXPECT_EQ(book->addressList->rows.size(), 2u);
  EXPECT_EQ(picker->addressList->rows.size(), 2u);
  // Index 7 lies outside the book and must change nothing, so that the next call leaves exactly
  // one entry.
  DeleteAddress(7);
  DeleteAddress(0);
  ASSERT_EQ(AddressCount(), 1);
  // The remaining record moves down to index 0 and is still the same object.
  EXPECT_EQ(GetAddressRecord(0), a);
  // The book holds at most 1,999 entries.
  std::u16string many;
  // The entries are identical on purpose: duplicates are not merged, so 2100 of them are enough to
  // reach the limit.
  for (int i = 0; i < 2100; ++i) many += u"<x> \"N\" (c)\n";
  ParseAddressList(many);
  EXPECT_EQ(AddressCount(), 1999);
}

}  // namespace
