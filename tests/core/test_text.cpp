/*
 * Drives the text helpers through tables of inputs and expected results, from case folding and
 * bounded copies to UTF-8 conversion, number parsing, line breaking and case-insensitive search.
 * Wide results pass through one helper that turns them into strings, so the checks compare
 * contents rather than pointers. Several tests fill the output with a marker character first,
 * which makes a write beyond the stated size visible. Both searches are also compared with a naive
 * search on generated texts; the generator is seeded with fixed numbers, so a failing round can be
 * repeated.
 */
#include "core/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Null becomes an empty string here, so a comparison through this helper can't tell the two apart;
// where null itself is the expected result, the raw pointer has to be checked.
std::u16string Wide(const char16_t* text) { return text ? std::u16string(text) : u""; }

// ---- folding and character classes --------------------------------------------

TEST(FoldCharCase, FoldsByTableThenRanges) {
  struct Case {
    char16_t in, out;
  };
  // The rows sit on the edges of the ranges. 0xDD still gains 32 but 0xDE stays, and 0xD7 is
  // shifted to 0xF7 although it is the multiplication sign. Up to 0x177 the even unit of a pair
  // folds to the odd one, from 0x179 on the odd folds to the even, and 0x178 between them is left
  // alone.
  const Case cases[] = {
      {0x80, 0xE7},  // pair gives U+00C7, then the Latin-1 range adds 32
      {0x8E, 0xE4},   {0x99, 0xF6},   {0x82, 0xE9},   {0x86, 0x86},  // 0x86 has no pair
      {u'A', u'a'},   {u'Z', u'z'},   {u'a', u'a'},   {u'@', u'@'},   {u'[', u'['},
      {0xC0, 0xE0},   {0xD7, 0xF7},   {0xDD, 0xFD},   {0xDE, 0xDE},   {0xE9, 0xE9},
      {0x100, 0x101}, {0x101, 0x101}, {0x176, 0x177}, {0x177, 0x177}, {0x178, 0x178},
      {0x179, 0x17A}, {0x17A, 0x17A}, {0x17D, 0x17E}, {0x17E, 0x17E}, {0x4E00, 0x4E00},
  };
  for (const Case& c : cases) {
    // The cast makes the stream print a number in hex instead of handling the unit as a character.
    EXPECT_EQ(FoldCharCase(c.in), c.out) << std::hex << "unit 0x" << int(c.in);
  }
}

TEST(CharClasses, AsciiOnly) {
  EXPECT_EQ(ToUpperAscii(u'a'), u'A');
  EXPECT_EQ(ToUpperAscii(u'z'), u'Z');
  // Upper-casing leaves Latin-1 letters as they are, unlike FoldCharCase, which does know that
  // range.
  EXPECT_EQ(ToUpperAscii(0xE9), 0xE9);
  EXPECT_EQ(ToUpperAscii(u'{'), u'{');
  EXPECT_TRUE(IsSpaceChar(u' '));
  EXPECT_FALSE(IsSpaceChar(u'\t'));
  EXPECT_TRUE(IsDigitChar(u'0'));
  EXPECT_TRUE(IsDigitChar(u'9'));
  EXPECT_FALSE(IsDigitChar(0xFF10));  // full-width zero
  EXPECT_EQ(LowByte(0x12345678u), 0x78);
}

// ---- length, copy, concatenation ------------------------------------------------

TEST(WideCopy, CopiesAndBounds) {
  char16_t buf[8] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
  EXPECT_EQ(WideStrLen(u"hello"), 5u);
  EXPECT_EQ(WideStrLen(nullptr), 0u);
  WideStrCopy(buf, u"abc");
  EXPECT_EQ(Wide(buf), u"abc");
  // The count excludes the terminator: three units are copied and the NUL goes to index 3, so
  // index 4 must still hold its marker.
  WideStrCopyN(buf, u"abcdef", 3);
  EXPECT_EQ(Wide(buf), u"abc");
  EXPECT_EQ(buf[4], u'x');  // n + 1 units touched, no more
  // A null source leaves the destination as it was, rather than emptying it.
  WideStrCopyN(buf, nullptr, 3);
  EXPECT_EQ(Wide(buf), u"abc");
  // The appended text starts on the old NUL at index 3, and the new one lands at index 5 of 8.
  WideStrCat(buf, u"de");
  EXPECT_EQ(Wide(buf), u"abcde");
  auto dup = WideStrDup(u"dup");
  EXPECT_EQ(Wide(dup.get()), u"dup");
  EXPECT_EQ(WideStrDup(nullptr), nullptr);
}

TEST(WideCopy, CatNarrowSignExtends) {
  char16_t buf[8] = u"a";
  // The byte 0xE9 is -23 as a signed char, and widening keeps the sign, which gives 0xFFE9 and not
  // 0x00E9.
  WideStrCatNarrow(buf, "b\xE9");
  EXPECT_EQ(Wide(buf), (std::u16string{u'a', u'b', 0xFFE9}));
}

TEST(WideStrCatN, KeepsResultWithinN) {
  struct Case {
    const char16_t* dst;
    const char16_t* src;
    size_t n;
    const char16_t* expect;
  };
  // Here n is the size of the whole destination, terminator included. With "ab" and n = 5 there is
  // room for 5 - 1 - 2 = 2 more units, so "xyz" is cut to "xy". A destination that is already too
  // long is shortened as well.
  const Case cases[] = {
      {u"abcd", u"xy", 3, u"ab"},  // own text cut where two units of room remain
      {u"ab", u"xyz", 5, u"abxy"},
      {u"ab", u"xyz", 6, u"abxyz"},
      {u"ab", u"xyz", 10, u"abxyz"},
      {u"", u"xyz", 1, u""},
      {u"ab", u"", 8, u"ab"},
  };
  for (const Case& c : cases) {
    std::vector<char16_t> buf(16, u'#');
    WideStrCopy(buf.data(), c.dst);
    WideStrCatN(buf.data(), c.src, c.n);
    EXPECT_EQ(Wide(buf.data()), Wide(c.expect)) << "n=" << c.n;
    // The added one stands for the terminator, which has to fit within n too.
    EXPECT_LE(WideStrLen(buf.data()) + 1, c.n);
  }
}

TEST(WideStrCatN, ZeroRoomWritesNothing) {
  // The buffer holds no terminator, so measuring its length would run off the end; with n = 0 the
  // call must neither write nor depend on the old text.
  char16_t buf[2] = {u'q', u'r'};
  WideStrCatN(buf, u"abc", 0);
  EXPECT_EQ(buf[0], u'q');
  EXPECT_EQ(buf[1], u'r');
}

// ---- comparison ---------------------------------------------------------------------

TEST(WideCompare, Table) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int cmp, icmp;
  };
  const Case cases[] = {
      {u"abc", u"abc", 0, 0},   {u"abc", u"abd", -1, -1}, {u"abd", u"abc", 1, 1},
      {u"ab", u"abc", -1, -1},  {u"abc", u"ab", 1, 1},    {u"ABC", u"abc", -1, 0},
      {u"a", u"\xE9", -1, -1},  {u"\xC9", u"\xE9", -1, -1},  // no Latin-1 folding
      {u"\xFFFF", u"a", 1, 1},  // unsigned comparison
      {u"[", u"a", -1, -1},     {u"[", u"A", 1, -1},  // 'A' folds to 0x61, past '['
      {nullptr, u"", 0, 0},     {nullptr, u"a", -1, -1},
  };
  for (const Case& c : cases) {
    // The exact values -1, 0 and 1 are expected, not just the sign. A null argument ranks as an
    // empty string.
    EXPECT_EQ(WideStrCmp(c.a, c.b), c.cmp) << "cmp";
    EXPECT_EQ(WideStrICmp(c.a, c.b), c.icmp) << "icmp";
  }
  // The first six units agree once folded, the space included. The seventh sets 'w' against 't',
  // which gives 1.
  EXPECT_EQ(WideStrNICmp(u"HELLO world", u"hello there", 6), 0);
  EXPECT_EQ(WideStrNICmp(u"HELLO world", u"hello there", 7), 1);
  // A limit beyond both strings is harmless, because the comparison ends at the terminators. In
  // the next check the shorter text's NUL ranks below 'c', hence -1.
  EXPECT_EQ(WideStrNICmp(u"ab", u"AB", 10), 0);
  EXPECT_EQ(WideStrNICmp(u"ab", u"ABc", 10), -1);
}

// ---- widening and narrowing ----------------------------------------------------------

TEST(Widening, ZeroAndSignExtension) {
  char16_t buf[8];
  AsciiToWide(buf, "a\xE9");
  EXPECT_EQ(Wide(buf), (std::u16string{u'a', 0xE9}));
  NarrowToWideSigned(buf, "a\xE9");
  EXPECT_EQ(Wide(buf), (std::u16string{u'a', 0xFFE9}));
  // As with WideStrCopyN, the count leaves out the terminator, so three units are written.
  AsciiToWideN(buf, "abcdef", 2);
  EXPECT_EQ(Wide(buf), u"ab");
  char out[8];
  const char16_t mixed[] = {u'a', 0xE9, 0x4E00, u'z', 0};
  WideToNarrowLowByte(out, mixed);
  // The low byte of 0x4E00 is zero, which puts a NUL in the middle of the output. Comparing five
  // bytes by explicit length checks the 'z' and the final NUL behind it.
  EXPECT_EQ(std::string(out, 5), std::string("a\xE9\0z\0", 5));
  // Units outside ASCII are dropped here instead of being cut to their low byte.
  WideToAscii(out, mixed);
  EXPECT_EQ(std::string(out), "az");
}

// ---- UTF-8 ---------------------------------------------------------------------------------

TEST(WideToUtf8, Table) {
  const char16_t text[] = {u'A', 0xE9, 0x4E00, 0};
  struct Case {
    size_t n;
    std::string bytes;
    size_t result;
  };
  // The result counts the terminator, and the limit keeps one byte in reserve. The full text needs
  // 1 + 2 + 3 bytes and a NUL, 7 in total, yet n = 7 still drops the last unit and n = 8 is the
  // first size that takes it.
  const Case cases[] = {
      {1, "", 1},
      {2, "", 1},               // a one-byte unit needs n - 2 > 0
      {3, "A", 2},
      {4, "A", 2},              // the two-byte unit needs fewer than n - 3 = 1 written
      {5, "A\xC3\xA9", 4},
      {7, "A\xC3\xA9", 4},      // the three-byte unit needs fewer than n - 4 = 3 written
      {8, "A\xC3\xA9\xE4\xB8\x80", 7},
  };
  for (const Case& c : cases) {
    std::vector<char> buf(16, '#');
    EXPECT_EQ(WideToUtf8(buf.data(), text, c.n), c.result) << "n=" << c.n;
    EXPECT_EQ(std::string(buf.data()), c.bytes) << "n=" << c.n;
    EXPECT_EQ(buf[c.n], '#') << "wrote past n=" << c.n;
  }
  // With no buffer and n = 0 the call returns the size needed, terminator included. A null buffer
  // with any other n tested here gives 0.
  EXPECT_EQ(WideToUtf8(nullptr, text, 0), 7u);  // counting mode
  EXPECT_EQ(WideToUtf8(nullptr, text, 4), 0u);
  char one[1];
  EXPECT_EQ(WideToUtf8(one, nullptr, 1), 0u);
}

TEST(Utf8ToWide, Table) {
  struct Case {
    const char* src;
    size_t n;
    std::u16string expect;
  };
  // The size counts wide units including the NUL. A truncated sequence becomes a single U+FFFD
  // however many of its bytes are present, and a complete four-byte sequence is skipped as a
  // whole, so the 'z' after it survives.
  const Case cases[] = {
      {"abc", 3, u"ab"},  // the last unit of the buffer is always the NUL
      {"abc", 4, u"abc"},
      {"A\xC3\xA9\xE4\xB8\x80", 8, u"A\u00E9\u4E00"},
      {"\xC3", 8, u"\uFFFD"},                 // lead byte cut short by the terminator
      {"\xE4\xB8", 8, u"\uFFFD"},             // three-byte lead cut short
      {"\xE4", 8, u"\uFFFD"},
      {"x\x80y", 8, u"x\uFFFDy"},             // continuation byte in lead position
      {"\xF0\x9F\x98\x80z", 8, u"\uFFFDz"},   // beyond the Basic Multilingual Plane
      {"\xF8z", 8, u"\uFFFDz"},
      {"", 8, u""},
  };
  for (const Case& c : cases) {
    std::vector<char16_t> buf(16, u'#');
    Utf8ToWide(buf.data(), c.src, c.n);
    EXPECT_EQ(Wide(buf.data()), c.expect) << c.src;
    EXPECT_EQ(buf[c.n], u'#') << "wrote past n for " << c.src;
  }
}

TEST(Utf8ToWide, NeverReadsPastTheTerminator) {
  // Each lead byte sits at the very end of an exact-size heap buffer, so
  // AddressSanitizer stops any read beyond the NUL.
  for (const char* tail : {"\xC3", "\xE4", "\xE4\xB8", "\xF0", "\xF0\x9F\x98"}) {
    // A short std::string may keep its text inside a larger internal buffer, where a read past the
    // NUL would go unnoticed; hence the copy into an array of exactly the right size.
    const std::string s(tail);
    auto src = std::make_unique<char[]>(s.size() + 1);
    std::copy(s.c_str(), s.c_str() + s.size() + 1, src.get());
    char16_t out[8];
    Utf8ToWide(out, src.get(), 8);
    EXPECT_EQ(out[0], 0xFFFD);
  }
  char16_t keep[2] = {u'k', u'k'};
  // A size of zero writes nothing, while a null source with room available still produces an
  // empty, terminated text.
  Utf8ToWide(keep, "abc", 0);
  EXPECT_EQ(keep[0], u'k');
  Utf8ToWide(keep, nullptr, 2);
  EXPECT_EQ(keep[0], 0);
}

// ---- numbers -------------------------------------------------------------------------------

TEST(WideStrToInt, Table) {
  struct Case {
    const char16_t* text;
    int32_t dec;
    int32_t hex;
  };
  // Parsing stops at the first unit that is neither a digit nor a sign, and leading spaces are not
  // skipped. Each '-' flips the sign, so "--5" is 5 again. Too many digits wrap: 4294967297 is
  // 2^32 + 1 and gives 1, and in hex the last eight digits remain.
  const Case cases[] = {
      {u"-12x", -12, -0x12},
      {u"--5", 5, 5},
      {u"+7", 7, 7},
      {u"x1", 0, 0},
      {u"1-2", -12, -0x12},   // a '-' between digits still flips the sign
      {u"ff", 0, 0xFF},
      {u"7Fz", 7, 0x7F},
      {u" 5", 0, 0},
      {u"", 0, 0},
      {nullptr, 0, 0},
      {u"2147483647", INT32_MAX, 0x47483647},
      {u"-2147483648", INT32_MIN, 0x47483648 * -1},
      {u"4294967297", 1, static_cast<int32_t>(0x94967297u)},  // wraps modulo 2^32
      {u"99999999999999999999", static_cast<int32_t>(0x630FFFFF), static_cast<int32_t>(0x99999999)},
      {u"FFFFFFFF", 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WideStrToInt(c.text), c.dec) << "dec " << (c.text ? c.text[0] : 0);
    EXPECT_EQ(WideHexToInt(c.text), c.hex) << "hex " << (c.text ? c.text[0] : 0);
  }
}

TEST(IntToWideString, Table) {
  struct Case {
    int32_t value;
    int radix;
    const char16_t* expect;
  };
  // Negative values get a minus sign in each radix instead of their two's complement digits, so -1
  // in binary is "-1". INT32_MIN is the hard case, since its magnitude doesn't fit in int32_t.
  const Case cases[] = {
      {-305, 10, u"-305"},
      {0, 10, u"0"},
      {2147483647, 10, u"2147483647"},
      {INT32_MIN, 10, u"-2147483648"},
      {255, 16, u"ff"},
      {-1, 2, u"-1"},
      {INT32_MIN, 2, u"-10000000000000000000000000000000"},
      {35, 36, u"z"},
      {42, 0, u"42"},   // a radix outside 2..36 is taken as 10
      {42, 1, u"42"},
      {42, 99, u"42"},
  };
  for (const Case& c : cases) {
    // The longest result is INT32_MIN in binary: a sign, 32 digits and the NUL make 34 units.
    char16_t buf[40];
    IntToWideString(c.value, buf, c.radix);
    EXPECT_EQ(Wide(buf), Wide(c.expect)) << c.value << " radix " << c.radix;
  }
}

// ---- line breaking ------------------------------------------------------------------------

TEST(CanBreakLineBetween, Table) {
  struct Case {
    char16_t before, after;
    int expect;
  };
  // An ideograph or Hangul syllable on one side is enough to allow a break, unless the other side
  // is closing punctuation that may not start a line or an opening mark that may not end one.
  // Several rows pair the last unit of a range with its neighbour, such as 0xD7A3 and 0xD7A4.
  const Case cases[] = {
      {u'a', u'b', 0},        {u' ', u'b', 1},        {u'a', u' ', 0},
      {0x4E00, 0x3002, 0},    {0x300C, 0x4E00, 0},    {0x4E00, 0x4E01, 1},
      {u' ', 0x3002, 1},      // a space always allows a break
      {0x4E00, 0, 1},         {0, 0x4E00, 1},        {0, 0, 0},
      {u'(', 0x4E00, 0},      {0x4E00, u')', 0},     {0x4E00, u'a', 1},
      {0xAC00, 0xD7A3, 1},    {0xF900, 0xFAFF, 1},   {0xD7A4, u'a', 0},
      {0x4E00, 0x309B, 0},    {0x4E00, 0x309E, 0},   {0x4E00, 0x309F, 1},
      {0x4E00, 0xFF63, 0},    {0x4E00, 0xFF65, 0},   {0x4E00, 0xFF66, 1},
      {0xFFE5, 0x4E00, 0},    {0x4E00, 0xFFE0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CanBreakLineBetween(c.before, c.after), c.expect)
        << std::hex << int(c.before) << " / " << int(c.after);
  }
}

// ---- searches ---------------------------------------------------------------------------------

TEST(FindTextNoCase, Table) {
  struct Case {
    const char* pattern;
    const char* text;
    int32_t expect;
  };
  // In "abcabcabd" the first try fails on the last letter only, and the match starts three further
  // on; a shift that is too long would miss it. Null counts as empty on both sides, so a null
  // pattern is found at 0 and a null text contains no "a".
  const Case cases[] = {
      {"lord", "Dark LORD", 5},
      {"non", "ooonono", 3},
      {"", "abc", 0},
      {"", "", 0},
      {"a", "", -1},
      {"abc", "ab", -1},
      {"\xC9", "\xE9", -1},  // bytes fold A-Z only
      {"\xE9", "x\xE9", 1},
      {"abcabd", "abcabcabd", 3},
      {nullptr, "abc", 0},
      {"a", nullptr, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindTextNoCase(c.pattern, c.text), c.expect)
        << (c.pattern ? c.pattern : "(null)") << " in " << (c.text ? c.text : "(null)");
  }
}

TEST(FindWideTextNoCase, Table) {
  struct Case {
    std::u16string pattern;
    std::u16string text;
    int32_t expect;
  };
  const Case cases[] = {
      {u"lord", u"Dark LORD", 5},
      {u"\u00E9t\u00E9", u"L'\u00C9T\u00C9", 2},
      {u"\u00E7a", u"\u0080A", 0},         // code page 437 byte folds to Latin-1
      {u"\u017E", u"x\u017D", 1},
      {u"\u0101", u"\u0100", 0},
      {u"a", u"\u0161", -1},                // same low byte as 'a', no match
      {u"\u0161a", u"a\u0161\u0161a", 2},
      {u"", u"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindWideTextNoCase(c.pattern.c_str(), c.text.c_str()), c.expect);
  }
}

// Reference: try every start, fold every unit.
template <typename Unit, typename Fold>
int32_t NaiveFind(const std::basic_string<Unit>& pattern, const std::basic_string<Unit>& text,
                  Fold fold) {
  // Adding to start, instead of subtracting the sizes, avoids an unsigned wrap when the pattern is
  // longer than the text; the loop then doesn't run and the result is -1.
  for (size_t start = 0; start + pattern.size() <= text.size(); ++start) {
    size_t i = 0;
    while (i < pattern.size() && fold(pattern[i]) == fold(text[start + i])) ++i;
    // Starts are tried from the left, so this is the leftmost match. An empty pattern matches at
    // 0.
    if (i == pattern.size()) return static_cast<int32_t>(start);
  }
  return -1;
}

// The client's own linear congruential generator form, seeded per test.
struct Lcg {
  uint32_t state;
  // Takes bits 16 to 30 of the new state, 0 to 32767, modulo n, which must not be zero. From state
  // 1 the next state is 2745024, whose upper bits give 41, so Below(10) returns 1.
  uint32_t Below(uint32_t n) {
    state = state * 214013u + 2531011u;
    return ((state >> 16) & 0x7FFF) % n;
  }
};

// Small alphabets make repeats and near misses common; the wide one mixes
// case pairs across ASCII, Latin-1, code page 437 and Latin Extended-A, and
// units that share a low byte with each other.
const std::vector<char16_t> kWideAlphabet = {u'a', u'A', u'b', u'B', 0xE9, 0xC9, 0x82,
                                             0x100, 0x101, 0x161, 0x179, 0x17A, 0x4E61};
// 0xE9 and 0xC9 are a case pair in Latin-1 but must stay different in the byte search.
const std::vector<char> kNarrowAlphabet = {'a', 'A', 'b', 'B', 'c', '\xE9', '\xC9'};

template <typename Unit>
std::basic_string<Unit> RandomText(Lcg& rng, const std::vector<Unit>& alphabet, size_t len,
                                   size_t variety) {
  std::basic_string<Unit> s;
  for (size_t i = 0; i < len; ++i) {
    // Drawing from the first entries only keeps the texts repetitive when variety is small; the
    // minimum stops the index from leaving the alphabet.
    s.push_back(alphabet[rng.Below(static_cast<uint32_t>(std::min(variety, alphabet.size())))]);
  }
  return s;
}

template <typename Unit, typename Find, typename Fold>
void CompareWithNaive(const std::vector<Unit>& alphabet, Find find, Fold fold, uint32_t seed) {
  Lcg rng{seed};
  const size_t patternLengths[] = {1, 2, 3, 5, 8, 30, 99, 100, 101, 260, 300};
  for (int round = 0; round < 400; ++round) {
    // Gives 2 up to the alphabet's full size: with 13 entries, 2 plus 0 to 11.
    const size_t variety = 2 + rng.Below(static_cast<uint32_t>(alphabet.size() - 1));
    const size_t m = patternLengths[rng.Below(std::size(patternLengths))];
    // The text may come out shorter than the pattern or empty, so the failing path is covered too.
    const size_t n = rng.Below(static_cast<uint32_t>(2 * m + 200));
    std::basic_string<Unit> text = RandomText(rng, alphabet, n, variety);
    std::basic_string<Unit> pattern;
    // The length test comes first because n - m + 1 below would wrap for a longer pattern.
    if (n >= m && rng.Below(2)) {
      // Plant an occurrence, with its case changed, so that long patterns match too.
      const size_t at = rng.Below(static_cast<uint32_t>(n - m + 1));
      pattern = text.substr(at, m);
      for (Unit& u : pattern) {
        // A unit may have more than one partner: 0x82, 0xC9 and 0xE9 fold alike. The first one to
        // win the coin toss replaces it, so some units stay unchanged.
        for (Unit other : alphabet) {
          if (other != u && fold(other) == fold(u) && rng.Below(2)) {
            u = other;
            break;
          }
        }
      }
    } else {
      pattern = RandomText(rng, alphabet, m, variety);
    }
    // A mismatch returns from this helper alone, so a following call with another seed still runs.
    ASSERT_EQ(find(pattern.c_str(), text.c_str()), NaiveFind(pattern, text, fold))
        << "round " << round << " m=" << m << " n=" << n;
  }
}

TEST(BoyerMooreSearch, WideMatchesNaiveSearchOnRandomTexts) {
  CompareWithNaive<char16_t>(kWideAlphabet, FindWideTextNoCase, FoldCharCase, 1u);
  CompareWithNaive<char16_t>(kWideAlphabet, FindWideTextNoCase, FoldCharCase, 77u);
}

TEST(BoyerMooreSearch, NarrowMatchesNaiveSearchOnRandomTexts) {
  // Mirrors the byte search's rule, A to Z only, so that the naive search expects the same
  // matches.
  auto fold = [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 'A' && b <= 'Z' ? b + 32 : b;
  };
  CompareWithNaive<char>(kNarrowAlphabet, FindTextNoCase, fold, 5u);
  CompareWithNaive<char>(kNarrowAlphabet, FindTextNoCase, fold, 99u);
}

TEST(BoyerMooreSearch, PatternsLongerThanAnyFixedTable) {
  // Beyond 99/100 units and beyond the 255 a byte-sized shift can carry.
  for (size_t m : {99u, 100u, 101u, 255u, 256u, 1000u}) {
    std::u16string pattern(m, u'x');
    // The differing case sits in the middle, so the match depends on folding there as well as at
    // the ends. In the text its place is 2 + m / 2, after the "ab".
    pattern[m / 2] = 0xC9;
    std::u16string text = u"ab" + std::u16string(m, u'X') + u"cd";
    text[2 + m / 2] = 0xE9;
    EXPECT_EQ(FindWideTextNoCase(pattern.c_str(), text.c_str()), 2) << m;
    std::string narrow(m, 'q');
    std::string haystack = "zz" + std::string(m, 'Q');
    EXPECT_EQ(FindTextNoCase(narrow.c_str(), haystack.c_str()), 2) << m;
    // The run of 'Q' covers indexes 2 to m + 1, so this change leaves at most m - 2 of them in a
    // row and the pattern no longer fits.
    haystack[m] = 'r';
    EXPECT_EQ(FindTextNoCase(narrow.c_str(), haystack.c_str()), -1) << m;
  }
}

}  // namespace
