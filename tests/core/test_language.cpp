// The language list, the choice of language from the locale, the message
// files and the filling of message tokens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/cliloc.h"
#include "core/language.h"
#include "tests/core/language_fixture.h"
#include "tests/support/message_writers.h"

namespace {

using testsupport::ClilocFile;
using testsupport::ClilocRecord;
using testsupport::LanguageEntry;
using testsupport::LanguageListIff;

// Each byte becomes one char16_t with no decoding, so this suits ASCII text only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A string without a buffer gives an empty result. Each character is cut to its low byte, so text
// beyond Latin-1 cannot be compared through this.
std::string Narrow(const CWideString& s) {
  std::string out;
  for (const char16_t* p = s.CStr(); p && *p; ++p) out += static_cast<char>(*p);
  return out;
}

// Mode 0 returns an error text for an unknown number, mode 1 an empty string.
std::string Message(int32_t number, int mode = 0) {
  CWideString text;
  GetClilocString(text, number, 0, mode);
  return Narrow(text);
}

// The mixed case of the codes and the '?' number are deliberate inputs: codes are stored in lower
// case, and '?' is stored as 0.
const std::vector<LanguageEntry> kLanguages = {{"ENU", 101, "English", "United States"},
                                               {"DEU", 7, "German", "Germany"},
                                               {"fra", '?', "French", "France"}};

class LanguageTest : public DataDirTest {
 protected:
  void WriteLanguageList() { Write("language/langcode.iff", LanguageListIff(kLanguages)); }
};

// Each record goes in front of the earlier ones, and the built-in English entry stays last. That
// is why "enu" appears twice, once from the file and once as the default.
TEST_F(LanguageTest, ListHoldsTheFileInReverseThenTheDefault) {
  ParseLanguageList(LanguageListIff(kLanguages));
  ASSERT_EQ(LanguageCount(), 4u);
  const char* codes[] = {"fra", "deu", "enu", "enu"};
  const uint8_t numbers[] = {0, 7, 101, 101};
  const char* names[] = {"French", "German", "English", "English"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_STREQ(LanguageAt(i)->code, codes[i]) << i;
    EXPECT_EQ(LanguageAt(i)->number, numbers[i]) << i;
    EXPECT_EQ(LanguageAt(i)->name, names[i]) << i;
  }
  EXPECT_EQ(LanguageAt(3)->country, "United States");
}

// The count of 2 is the Korean entry plus the built-in default. A block that is skipped must be
// left completely, or the good chunk after it would not be found.
TEST_F(LanguageTest, OversizedAndForeignBlocksAreSkipped) {
  using testsupport::IffChunk;
  using testsupport::IffForm;
  testsupport::Bytes big;
  testsupport::PutCString(big, std::string(1100, 'x'));
  // A CODE record is laid out as code string, little-endian 32-bit number, name and country.
  testsupport::Bytes code;
  testsupport::PutCString(code, "kor");
  testsupport::PutLe32(code, 3);
  testsupport::PutCString(code, "Korean");
  testsupport::PutCString(code, "Korea");
  const auto goodChunk = IffChunk("CODE", code);
  // WIN3 holding: a foreign chunk, a nested FORM, an oversized CODE, then a
  // good one.
  const auto data = IffForm(
      "DATA", {IffForm("LANG", {IffForm("WIN3", {IffChunk("JUNK", {1, 2, 3}), IffForm("FORM", {}),
                                                 IffChunk("CODE", big), goodChunk})})});
  ParseLanguageList(data);
  ASSERT_EQ(LanguageCount(), 2u);
  EXPECT_STREQ(LanguageAt(0)->code, "kor");
}

struct LocaleCase {
  const char* lcAll;
  const char* lcMessages;
  const char* lang;
  const char* code;
};

// LC_ALL wins over LC_MESSAGES, which wins over LANG, and an empty value counts as unset: the
// second case has an empty LC_ALL and takes French from LC_MESSAGES. Territory, encoding and
// modifier do not affect the result. An unknown locale gives "def", while no locale at all gives
// an empty code.
TEST_F(LanguageTest, LocaleMapsToTheClientsCodes) {
  const LocaleCase cases[] = {
      {"de_DE.UTF-8", nullptr, "fr_FR", "deu"}, {"", "fr_CA.UTF-8", "de_DE", "fra"},
      {nullptr, nullptr, "ja_JP", "jpn"},       {nullptr, nullptr, "ko_KR.eucKR", "kor"},
      {nullptr, nullptr, "es_ES@euro", "esp"},  {nullptr, nullptr, "en_GB", "enu"},
      {nullptr, nullptr, "C", "def"},           {nullptr, nullptr, "xx_YY", "def"},
      {nullptr, nullptr, nullptr, ""},
  };
  for (const LocaleCase& c : cases) {
    const char* values[] = {c.lcAll, c.lcMessages, c.lang};
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // Variables a case leaves null are removed explicitly, since a value from the previous case or
    // from the calling shell would otherwise decide the result.
    for (int i = 0; i < 3; ++i) {
      if (values[i]) setenv(names[i], values[i], 1);
      else unsetenv(names[i]);
    }
    EXPECT_EQ(LanguageCodeFromLocale(), c.code) << (c.lang ? c.lang : "(none)");
  }
}

// English is the base and the chosen language is laid over it, so 500001, absent from the German
// file, still has its English text. The file is found although its name is written "Cliloc.DEU"
// and the code is "deu".
TEST_F(LanguageTest, GermanMessagesOverrideEnglishOnes) {
  WriteLanguageList();
  Write("cliloc.enu", ClilocFile({{500000, "Hello"}, {500001, "Only English"}}));
  Write("Cliloc.DEU", ClilocFile({{500000, "Hallo"}}));
  setenv("LANG", "de_DE.UTF-8", 1);
  InitLanguages();
  EXPECT_STREQ(GetLanguageCode(), "deu");
  // This index is not a position in the language list: "deu" stands at 1 there, behind "fra".
  EXPECT_EQ(GetLanguageIndex(), 3);
  EXPECT_STREQ(GetLanguageName(), "German");
  // Null asks for the current language. A code is matched without regard to case, and an unknown
  // one gives the English number 101.
  EXPECT_EQ(GetLanguageNumber(nullptr), 7u);
  EXPECT_EQ(GetLanguageNumber("Deu"), 7u);
  EXPECT_EQ(GetLanguageNumber("xyz"), 101u);
  ASSERT_NE(GetCurrentLanguage(), nullptr);
  EXPECT_STREQ(GetCurrentLanguage()->code, "deu");
  EXPECT_EQ(Message(500000), "Hallo");
  EXPECT_EQ(Message(500001), "Only English");
}

// Portuguese is not in the list, so the current code itself becomes "enu", not just the messages.
TEST_F(LanguageTest, UnknownLanguageFallsBackToEnglish) {
  WriteLanguageList();
  Write("cliloc.enu", ClilocFile({{500000, "Hello"}}));
  setenv("LANG", "pt_BR", 1);
  InitLanguages();
  EXPECT_STREQ(GetLanguageCode(), "enu");
  EXPECT_EQ(GetLanguageIndex(), 0);
  EXPECT_EQ(Message(500000), "Hello");
  EXPECT_STREQ(GetDefaultLanguageCode(), "enu");
}

TEST_F(LanguageTest, MissingMessagesGiveErrorTextsOrNothing) {
  InitLanguages();  // no files at all: an empty table
  EXPECT_EQ(Message(500123), "Error (MegaCliloc) : StringId Not Found : 500123");
  EXPECT_EQ(Message(500123, 1), "");
}

// The text is cut to 4080 characters, but the loader must still step over all 5000 bytes of the
// record. Stepping by the cut length would read the next record's header out of the middle of the
// text.
TEST(ClilocTable, LongTextIsCutAndTheNextRecordIsIntact) {
  CClilocTable table;
  const std::string longText(5000, 'a');
  table.LoadBytes(ClilocFile({{500000, longText}, {500001, "next"}}));
  CWideString text;
  table.GetString(text, 500000, false);
  EXPECT_EQ(text.Length(), 4080);
  table.GetString(text, 500001, false);
  EXPECT_EQ(Narrow(text), "next");
}

// Removing three bytes leaves the second record shorter than its declared length, so it is dropped
// whole and the first one is kept. Sizes 3 and 0 do not even hold a complete file header.
TEST(ClilocTable, TruncatedRecordsAreDropped) {
  auto bytes = ClilocFile({{500000, "whole"}, {500001, "cut short"}});
  bytes.resize(bytes.size() - 3);
  for (size_t size : {bytes.size(), size_t{3}, size_t{0}}) {
    CClilocTable table;
    table.LoadBytes(std::span<const uint8_t>(bytes.data(), size));
    CWideString text;
    table.GetString(text, 500001, true);
    EXPECT_EQ(Narrow(text), "") << size;
  }
  CClilocTable table;
  table.LoadBytes(bytes);
  EXPECT_EQ(table.Count(), 1u);
}

TEST(ClilocTable, DecodesUtf8) {
  CClilocTable table;
  // The literal is split before "e" because a hex escape takes in every hex digit that follows,
  // and \x9Fe would be one oversized character. C3 BC decodes to U+00FC and C3 9F to U+00DF.
  table.LoadBytes(ClilocFile({{500000, "Gr\xC3\xBC\xC3\x9F" "e"}}));
  CWideString text;
  table.GetString(text, 500000, false);
  EXPECT_EQ(std::u16string(text.CStr()), u"Gr\u00FC\u00DFe");
}

class FormatTest : public DataDirTest {
 protected:
  // The message file must be written before InitLanguages, which loads it. The base set-up comes
  // first because it prepares the directory that Write uses.
  void SetUp() override {
    DataDirTest::SetUp();
    Write("cliloc.enu", ClilocFile({{1044060, "Alchemy"}, {500000, "x"}}));
    InitLanguages();
  }
  // Passes the arguments as an array with a count, so an empty vector means a count of 0. The text
  // is formatted in place, and the copy is returned as narrow text.
  std::string Format(const std::string& text, const std::vector<std::string>& args,
                     int32_t number, bool keepHash = false) {
    std::vector<CWideString> wide;
    for (const auto& a : args) wide.emplace_back(Wide(a).c_str());
    CWideString t(Wide(text).c_str());
    FormatClilocText(t, wide.data(), static_cast<int32_t>(wide.size()), number, keepHash, false);
    return Narrow(t);
  }
  // Takes the other entry point, where one tab-separated string carries all the arguments. The
  // default number is not among those that keep '#' arguments as they are.
  std::string WithArgString(const std::string& text, const std::string& argString,
                            int32_t number = 1000000) {
    CWideString t(Wide(text).c_str());
    FormatClilocWithArgString(t, Wide(argString).c_str(), number);
    return Narrow(t);
  }
};

// The number is that of the message being formatted. It ends up in the error texts and can also
// decide whether '#' arguments are looked up.
struct FormatCase {
  const char* text;
  std::vector<std::string> args;
  int32_t number;
  bool keepHash;
  const char* expected;
};

TEST_F(FormatTest, FillsTokensOrNamesTheFailingOne) {
  // Token numbers count from 1, and the part after the underscore is ignored, so ~2_B~ takes the
  // second argument wherever it stands. An argument "#1044060" is replaced by message 1044060,
  // unless keepHash or the message number prevents it. "~#1044060~" names a message directly and
  // needs no argument. An escaped tilde starts no token and keeps its backslash, and a token
  // without a closing tilde runs to the end of the text.
  const FormatCase cases[] = {
      {"You see: ~1_NAME~.", {"a cat"}, 1000000, false, "You see: a cat."},
      {"~2_B~ and ~1_A~", {"a", "b"}, 1000000, false, "b and a"},
      {"~1_NAME~", {}, 1000000, false, "Error (TID): Token Out of Range : 1 : 1000000"},
      {"~3_X~", {"a", "b"}, 1000000, false, "Error (TID): Token Out of Range : 3 : 1000000"},
      {"~0~", {"a"}, 1000000, false, "Error (TID): Token Out of Range : 0 : 1000000"},
      {"[~1_SKILL~]", {"#1044060"}, 1000000, false, "[Alchemy]"},
      {"[~1_SKILL~]", {"#1044060"}, 1041473, false, "[#1044060]"},
      {"[~1_SKILL~]", {"#1044060"}, 1000000, true, "[#1044060]"},
      {"~1_SKILL~", {"#42"}, 1000000, false,
       "Error (TID): Provided Token Out of Range : 42 : 1000000"},
      {"Cost: 5\\~ each", {}, 1000000, false, "Cost: 5\\~ each"},
      {"~#1044060~ skill", {}, 1000000, false, "Alchemy skill"},
      {"~#42~", {}, 1000000, false, "Error (TID): Token Out of Range : 42 : 1000000"},
      {"~#500005~", {}, 1000000, false, "Error (MegaCliloc) : StringId Not Found : 500005"},
      {"open ~1_A", {"x"}, 1000000, false, "open x"},
      {"no tokens", {"x"}, 1000000, false, "no tokens"},
  };
  for (const FormatCase& c : cases)
    EXPECT_EQ(Format(c.text, c.args, c.number, c.keepHash), c.expected) << c.text;
}

// For these message numbers a '#' argument stays literal even with keepHash false. 1041474, right
// after the first of them, shows that single numbers are meant and not a range.
TEST_F(FormatTest, TwentyMessagesKeepHashArguments) {
  for (int32_t number : {1041473, 1041509, 1041601, 1043305, 1046414, 1050045, 1060802,
                         1060804, 1060805, 1060806, 1061112, 1061639, 1062449, 1062452,
                         1062453, 1062454, 1062481, 1062498, 1070722, 1072305})
    EXPECT_EQ(Format("~1~", {"#1044060"}, number), "#1044060") << number;
  EXPECT_EQ(Format("~1~", {"#1044060"}, 1041474), "Alchemy");
}

// An argument that exists but has no text gives "Null Token", unlike one that is absent. A null
// array counts as no arguments even when the count says 5, so the count must not be trusted alone.
TEST_F(FormatTest, ArgumentWithoutTextIsANullToken) {
  CWideString args[1] = {CWideString::ConstructFromWide(nullptr)};
  CWideString t(u"~1_A~");
  FormatClilocText(t, args, 1, 1000000);
  EXPECT_EQ(Narrow(t), "Error (TID): Null Token : 1 : 1000000");
  CWideString none(u"~1_A~");
  FormatClilocText(none, nullptr, 5, 1000000);
  EXPECT_EQ(Narrow(none), "Error (TID): Token Out of Range : 1 : 1000000");
}

// Two tabs in a row, or one at the start, produce an empty argument, but a tab at the end does not
// add one. "a\t" is therefore a single argument and ~2~ is out of range. An empty or null string
// skips formatting altogether, so the tokens stay in the text and no error appears.
TEST_F(FormatTest, ArgumentStringsSplitAtTabs) {
  EXPECT_EQ(WithArgString("~1~|~2~|~3~", "a\t\tb"), "a||b");
  EXPECT_EQ(WithArgString("~1~|~2~", "a\tb\t"), "a|b");
  EXPECT_EQ(WithArgString("~2~", "a\t"), "Error (TID): Token Out of Range : 2 : 1000000");
  EXPECT_EQ(WithArgString("~1~|~2~", "\tb"), "|b");
  EXPECT_EQ(WithArgString("unchanged ~1~", ""), "unchanged ~1~");
  CWideString t(u"unchanged ~1~");
  FormatClilocWithArgString(t, nullptr, 1000000);
  EXPECT_EQ(Narrow(t), "unchanged ~1~");
}

// Of the 40 arguments only the first 32 are kept. The 32nd must be exactly "32", which shows that
// the surplus is dropped and not joined to the last one.
TEST_F(FormatTest, AtMostThirtyTwoArgumentsAreSplit) {
  std::string args;
  for (int i = 1; i <= 40; ++i) {
    if (i > 1) args += '\t';
    args += std::to_string(i);
  }
  EXPECT_EQ(WithArgString("~32~", args), "32");
  EXPECT_EQ(WithArgString("~33~", args), "Error (TID): Token Out of Range : 33 : 1000000");
}

}  // namespace
