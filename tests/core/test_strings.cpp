/*
 * Pins down the exact behaviour of a wide string, a narrow string and a small cyclic list of
 * integers. Many checks compare buffer addresses and capacities as well as text, so a change in
 * how a buffer grows fails here even when the text stays right. A string without a buffer is kept
 * apart from an empty one that owns a buffer. Operands that lie inside the string being changed
 * get their own tests, since growing or moving the text could destroy them while they are read.
 */
#include "core/wide_string.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>

namespace {

// A missing buffer and an empty text both come out as u"", so tests that care about the difference
// check CStr() themselves.
std::u16string Text(const CWideString& s) { return s.CStr() ? std::u16string(s.CStr()) : u""; }

// ---- construction -----------------------------------------------------------------

TEST(CWideString, NullTextHasNoBufferAndReadsAsEmpty) {
  CWideString s = CWideString::ConstructFromWide(nullptr);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.CStr(), nullptr);
  EXPECT_EQ(s.Capacity(), 0);
  // Even without a buffer, CharAt gives a pointer to a readable zero unit.
  EXPECT_EQ(*s.CharAt(0), 0);
  EXPECT_TRUE(s.EqualsNoCase(CWideString()));
  // Without a buffer there is no text to compare, so even the empty prefix does not match.
  EXPECT_FALSE(s.StartsWithNarrow(""));
  CWideString copy = CWideString::ConstructCopy(s);
  EXPECT_EQ(copy.CStr(), nullptr);
  s.AppendWide(u"ab");
  EXPECT_EQ(Text(s), u"ab");
  // Two characters plus one for the terminator.
  EXPECT_EQ(s.Capacity(), 3);
}

// Capacity is counted in units and includes the terminator, so "hello" needs 6. The default
// constructor allocates a one-unit buffer, unlike construction from null.
TEST(CWideString, ConstructorsSizeTheirBuffers) {
  CWideString empty;
  EXPECT_NE(empty.CStr(), nullptr);
  EXPECT_EQ(empty.Capacity(), 1);
  EXPECT_EQ(empty.Length(), 0);
  CWideString wide = CWideString::ConstructFromWide(u"hello");
  EXPECT_EQ(wide.Length(), 5);
  EXPECT_EQ(wide.Capacity(), 6);
  CWideString narrow = CWideString::ConstructFromNarrow("abc");
  EXPECT_EQ(Text(narrow), u"abc");
  EXPECT_EQ(narrow.Capacity(), 4);
  CWideString nullNarrow = CWideString::ConstructFromNarrow(nullptr);
  EXPECT_TRUE(nullNarrow.IsEmpty());
}

// The same byte widens differently by route: construction gives 0x00E9, assignment 0xFFE9. The two
// are not interchangeable for bytes above 0x7F.
TEST(CWideString, NarrowBytesWidenZeroOrSignExtended) {
  CWideString zero = CWideString::ConstructFromNarrow("\xE9");
  EXPECT_EQ(Text(zero), std::u16string(1, char16_t{0x00E9}));
  CWideString sign;
  sign.AssignNarrow("\xE9");
  EXPECT_EQ(Text(sign), std::u16string(1, char16_t{0xFFE9}));
  sign.AssignNarrow("ok");
  EXPECT_EQ(Text(sign), u"ok");
}

TEST(CWideString, MovedFromReadsAsEmpty) {
  CWideString a(u"text");
  CWideString b(std::move(a));
  EXPECT_EQ(Text(b), u"text");
  EXPECT_TRUE(a.IsEmpty());  // a moved-from string is left without a buffer
  a = std::move(b);
  EXPECT_EQ(Text(a), u"text");
}

// ---- capacity rules ---------------------------------------------------------------

TEST(CWideString, AssignmentGrowsToLengthPlusStepAndNeverShrinks) {
  CWideString s(u"hello");
  const char16_t* buffer = s.CStr();
  // Assigning null empties the text but keeps the buffer, as the unchanged address and capacity
  // show.
  s.AssignWide(nullptr);
  EXPECT_EQ(s.CStr(), buffer);
  EXPECT_EQ(s.Capacity(), 6);
  EXPECT_TRUE(s.IsEmpty());

  s.AssignWide(u"hi");
  EXPECT_EQ(s.CStr(), buffer);
  EXPECT_EQ(s.Capacity(), 6);
  s.AssignWide(u"longer text");
  // Eleven characters plus a step of 1 make 12. The shorter text assigned later keeps that
  // capacity.
  EXPECT_EQ(s.Capacity(), 12);
  EXPECT_EQ(Text(s), u"longer text");

  CWideString other(u"xyz");
  s.Assign(other);
  EXPECT_EQ(Text(s), u"xyz");
  EXPECT_EQ(s.Capacity(), 12);
  // A move replaces the buffer itself, so here the old capacity is not kept.
  s = CWideString::ConstructFromWide(nullptr);  // moved in: no buffer
  EXPECT_TRUE(s.IsEmpty());
}

TEST(CWideString, AppendCapacities) {
  struct Case {
    const char16_t* start;  // null: no buffer
    const char16_t* added;
    const char16_t* expect;
    int32_t capacity;
  };
  // Appending "de" to "abc" gives 2 + 1 + 3 = 6 units, exactly the text and its terminator.
  const Case cases[] = {
      {u"abc", u"de", u"abcde", 6},  // added + growStep + length
      {nullptr, u"ab", u"ab", 3},
      {u"abc", u"", u"abc", 4},     // an empty text changes nothing
      {u"abc", nullptr, u"abc", 4},
  };
  for (const Case& c : cases) {
    CWideString s = CWideString::ConstructFromWide(c.start);
    // The returned pointer must be the current buffer, because growing may have moved the text.
    const char16_t* result = s.AppendWideRaw(c.added);
    EXPECT_EQ(result, s.CStr());
    EXPECT_EQ(Text(s), c.expect);
    EXPECT_EQ(s.Capacity(), c.capacity);
    EXPECT_EQ(s.Length(), static_cast<int32_t>(std::u16string(c.expect).size()));
  }
}

TEST(CWideString, AppendCharGrowsByExactlyOneUnit) {
  CWideString s(u"abc");
  s.AppendChar(u'd');
  EXPECT_EQ(Text(s), u"abcd");
  EXPECT_EQ(s.Capacity(), 5);
  // The capacity still rises from 5 to 6, although the length stays 4.
  s.AppendChar(0);  // stores a NUL after the text: the text is unchanged
  EXPECT_EQ(Text(s), u"abcd");
  EXPECT_EQ(s.Length(), 4);
  EXPECT_EQ(s.Capacity(), 6);
  CWideString none = CWideString::ConstructFromWide(nullptr);
  none.AppendChar(u'x');
  EXPECT_EQ(Text(none), u"x");
  EXPECT_EQ(none.Capacity(), 2);
}

TEST(CWideString, PrependCapacities) {
  struct Case {
    // Case two puts "cd" into a buffer of 11 units, so that prepending finds enough room.
    const char16_t* roomy;  // assigned first, to give a larger buffer
    const char16_t* start;  // null: no buffer
    const char16_t* other;  // null: no buffer
    const char16_t* expect;
    int32_t capacity;
  };
  // "cd" has capacity 3, and prepending "ab" adds max(1, 2), which makes 5. An operand without a
  // buffer counts as length 0, yet the step still takes the capacity from 3 to 4.
  const Case cases[] = {
      {nullptr, u"cd", u"ab", u"abcd", 5},            // capacity + max(step, other length)
      {u"0123456789", u"cd", u"ab", u"abcd", 11},     // still fits: keeps the capacity
      {nullptr, nullptr, u"ab", u"ab", 3},            // no buffer: other length + 1
      {nullptr, u"cd", nullptr, u"cd", 4},
  };
  for (const Case& c : cases) {
    CWideString s = CWideString::ConstructFromWide(c.roomy ? c.roomy : c.start);
    if (c.roomy) s.AssignWide(c.start);
    s.Prepend(CWideString::ConstructFromWide(c.other));
    EXPECT_EQ(Text(s), c.expect);
    EXPECT_EQ(s.Capacity(), c.capacity);
  }
}

TEST(CWideString, OperandsMayLieInsideTheStringItself) {
  CWideString grow(u"abc");
  grow.AppendWide(grow.CStr());  // reallocates while reading the old buffer
  EXPECT_EQ(Text(grow), u"abcabc");

  CWideString roomy(u"0123456789");
  roomy.AssignWide(u"abc");
  roomy.AppendWide(roomy.CStr());  // in place
  EXPECT_EQ(Text(roomy), u"abcabc");

  CWideString tail(u"hello world");
  // Source and destination overlap in the same buffer: "world" moves from offset 6 to the front.
  tail.AssignWide(tail.CStr() + 6);
  EXPECT_EQ(Text(tail), u"world");

  CWideString twice(u"ab");
  twice.Prepend(twice);
  EXPECT_EQ(Text(twice), u"abab");

  CWideString self(u"Key=Value");
  // The string is both source and output, so the text after the key must survive the overwriting
  // of the start.
  self.GetTextAfter(self, u'=');
  EXPECT_EQ(Text(self), u"Value");
}

// ---- numbers ----------------------------------------------------------------------

TEST(CWideString, IntegersFormatAsDecimal) {
  CWideString s;
  // The magnitude of INT_MIN does not fit in an int32_t, so formatting cannot simply negate the
  // value.
  s.AssignInt(INT_MIN);
  EXPECT_EQ(Text(s), u"-2147483648");
  s.AssignInt(42);
  s.AppendInt(-7);
  EXPECT_EQ(Text(s), u"42-7");
}

// Reading starts after '[' and the first number ends only at '-'. In "[12]" the bracket therefore
// counts as a digit: 12 * 10 + (93 - 48) = 165. The second number does stop at ']'. Arithmetic is
// modulo 2^32, so 4294967297 becomes 1.
TEST(CWideString, ParseRange) {
  struct Case {
    const char16_t* text;
    int32_t first, second;
  };
  const Case cases[] = {
      {u"[12-34]", 12, 34},
      {u"x[5-]", 5, 0},
      {u"7-8", 0, 0},
      {u"[1-2]x", 1, 2},
      {u"[-9", 0, 9},
      {u"[12]", 165, 0},  // no '-': ']' is taken as a digit of value 45
      {u"[4294967297-2147483648]", 1, INT32_MIN},  // wraps instead of overflowing
      {u"[99999999999999999999-0]", static_cast<int32_t>(0x630FFFFF), 0},
      {nullptr, 0, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    CWideString s = CWideString::ConstructFromWide(cases[i].text);
    // Starting from -1 shows that both outputs are written in every case, even without a buffer or
    // a '['.
    int32_t first = -1;
    int32_t second = -1;
    s.ParseRange(first, second);
    EXPECT_EQ(first, cases[i].first) << "case " << i;
    EXPECT_EQ(second, cases[i].second) << "case " << i;
  }
}

// ---- queries and edits ----------------------------------------------------------------

TEST(CWideString, NarrowPrefixTests) {
  struct Case {
    const char16_t* own;
    const char* narrow;
    bool startsWith, isPrefixOf;
  };
  // 0xE9 as a signed byte is -23, which equals neither 0x00E9 nor 0xFFE9, so neither widened form
  // matches. A string without a buffer fails both tests, while an empty one is a prefix of
  // anything.
  const Case cases[] = {
      {u"Hello", "Hel", true, false},
      {u"Hel", "Hello", false, true},
      {u"abc", "abc", true, true},
      {u"abc", "", true, false},
      {u"", "abc", false, true},
      {u"", "", true, true},
      {u"\u00E9", "\xE9", false, false},  // bytes compare as signed values
      {u"\uFFE9", "\xE9", false, false},
      {u"ABC", "abc", false, false},
      {nullptr, "", false, false},
  };
  for (const Case& c : cases) {
    CWideString s = CWideString::ConstructFromWide(c.own);
    EXPECT_EQ(s.StartsWithNarrow(c.narrow), c.startsWith) << c.narrow;
    EXPECT_EQ(s.IsPrefixOfNarrow(c.narrow), c.isPrefixOf) << c.narrow;
  }
}

TEST(CWideString, CaseChanges) {
  struct Case {
    const char16_t* text;
    const char16_t* capitalized;
  };
  // A letter is raised at the start and after a space, a line end, '-' or '['. A period does not
  // begin a word, and letters outside ASCII stay as they are.
  const Case cases[] = {
      {u"the old-town [east]", u"The Old-Town [East]"},
      {u".x", u".x"},
      {u"a\nb c", u"A\nB C"},
      {u"\u00E9t\u00E9 x", u"\u00E9t\u00E9 X"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    CWideString s(c.text);
    s.Capitalize();
    EXPECT_EQ(Text(s), c.capitalized);
  }
  // '[' directly follows 'Z' in ASCII, so it catches a letter range that reaches one too far.
  CWideString mixed(u"abZ\u00E9\u00C9[");
  mixed.ToUpper();
  EXPECT_EQ(Text(mixed), u"ABZ\u00E9\u00C9[");
  mixed.ToLower();
  EXPECT_EQ(Text(mixed), u"abz\u00E9\u00C9[");
}

TEST(CWideString, NoCaseEqualityFoldsOnlyAsciiLetters) {
  EXPECT_TRUE(CWideString(u"Hello").EqualsNoCase(CWideString(u"hELLO")));
  EXPECT_FALSE(CWideString(u"Hello").DiffersNoCase(CWideString(u"hELLO")));
  EXPECT_TRUE(CWideString(u"\u00C9").DiffersNoCase(CWideString(u"\u00E9")));
  // A common start is not enough; the lengths must agree too.
  EXPECT_TRUE(CWideString(u"ab").DiffersNoCase(CWideString(u"abc")));
}

TEST(CWideString, GetTextAfter) {
  struct Case {
    const char16_t* text;
    char16_t key;
    const char16_t* expect;
  };
  const Case cases[] = {
      {u"Key=Value", u'=', u"Value"},
      {u"Key=Value", u':', u""},
      {u"a=b=c", u'=', u"b=c"},
      {u"end=", u'=', u""},
      {u"Key=Value", 0, u""},  // the terminator is not part of the text
      {nullptr, u'=', u""},
  };
  for (const Case& c : cases) {
    CWideString s = CWideString::ConstructFromWide(c.text);
    // The old content must be replaced in every case, so a key that is not found leaves an empty
    // text and not "old". The first match counts: "a=b=c" gives "b=c".
    CWideString out(u"old");
    s.GetTextAfter(out, c.key);
    EXPECT_EQ(Text(out), c.expect);
  }
}

TEST(CWideString, RemoveLastCharIfAndCharAt) {
  CWideString s(u"abc\n");
  EXPECT_EQ(s.RemoveLastCharIf(u'\n'), 1);
  EXPECT_EQ(Text(s), u"abc");
  EXPECT_EQ(s.Length(), 3);
  EXPECT_EQ(s.RemoveLastCharIf(u'\n'), 0);
  EXPECT_EQ(*s.CharAt(2), u'c');
  EXPECT_EQ(s.CharAt(2), s.CStr() + 2);
  EXPECT_EQ(*s.CharAt(3), 0);
  // An index past the end, however large, gives a pointer to a zero unit and not one outside the
  // buffer.
  EXPECT_EQ(*s.CharAt(0xFFFFFFFFu), 0);
  CWideString empty;
  EXPECT_EQ(empty.RemoveLastCharIf(u'\n'), 0);
  // The terminator is not a last character, so asking for 0 removes nothing.
  EXPECT_EQ(empty.RemoveLastCharIf(0), 0);
}

TEST(CWideString, ConcatSharesOneResult) {
  CWideString a(u"ab");
  CWideString b(u"cd");
  CWideString& first = a.Concat(b);
  EXPECT_EQ(Text(first), u"abcd");
  CWideString& second = b.Concat(a);
  // Both calls return the same object, so the second overwrites what the first reference showed. A
  // caller that needs a result for longer has to copy it.
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(Text(first), u"cdab");
  // The shared result as an operand still gives the full text.
  EXPECT_EQ(Text(a.Concat(a.Concat(b))), u"ababcd");
  CWideString& result = a.Concat(b);
  // Here the shared result is the left operand, so its text must be read before it is overwritten.
  EXPECT_EQ(Text(result.Concat(a)), u"abcdab");
}

// ---- CNarrowString ------------------------------------------------------------------

TEST(CNarrowString, CapacityRules) {
  // Unlike the wide string, a default narrow string owns no buffer.
  CNarrowString none;
  EXPECT_EQ(none.CStr(), nullptr);
  EXPECT_EQ(none.Capacity(), 0);
  EXPECT_EQ(CNarrowString::ConstructFromText(nullptr).CStr(), nullptr);

  CNarrowString s = CNarrowString::ConstructFromText("abc");
  // A new buffer gets the length plus 64: 3 + 64 = 67 here, then 66 for "xy" and 69 for "hello"
  // below.
  EXPECT_EQ(s.Capacity(), 67);
  const char* buffer = s.CStr();
  EXPECT_EQ(s.AppendRaw("de"), buffer);  // fits: in place
  EXPECT_EQ(std::string(s.CStr()), "abcde");
  s.Assign(nullptr);
  EXPECT_EQ(s.CStr(), buffer);
  EXPECT_EQ(s.Length(), 0);

  CNarrowString grown;
  grown.Append("xy");
  EXPECT_EQ(grown.Capacity(), 66);
  CNarrowString assigned;
  assigned.Assign("hello");
  EXPECT_EQ(assigned.Capacity(), 69);
  assigned.Assign("hi");
  EXPECT_EQ(assigned.Capacity(), 69);
  EXPECT_EQ(std::string(assigned.CStr()), "hi");
}

TEST(CNarrowString, AppendsTextAndIntegers) {
  CNarrowString s;
  s.Append("hp ").Append("=").AppendInt(INT_MIN);
  EXPECT_EQ(std::string(s.CStr()), "hp =-2147483648");
  // The first copied character overwrites the terminator of the source, so the end of the operand
  // must be known before copying starts.
  s.Append(s.CStr());  // the operand inside the buffer
  EXPECT_EQ(std::string(s.CStr()), "hp =-2147483648hp =-2147483648");
  CNarrowString copy(s);
  EXPECT_EQ(std::string(copy.CStr()), std::string(s.CStr()));
  copy = CNarrowString();
  EXPECT_EQ(copy.Length(), 0);
}

// ---- CCyclicIntList -----------------------------------------------------------------

TEST(CCyclicIntList, CursorWraps) {
  CCyclicIntList list;
  list.Push(5);
  list.Push(7);
  EXPECT_EQ(list.Current(), 5);
  // Next moves the cursor first and then reads, so the first call gives the second value and the
  // one after it wraps around.
  EXPECT_EQ(list.Next(), 7);
  EXPECT_EQ(list.Next(), 5);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  list.Push(9);
  EXPECT_EQ(list.Current(), 9);
  // With a single value the cursor wraps onto itself.
  EXPECT_EQ(list.Next(), 9);
}

TEST(CCyclicIntList, StaysWithinItsStorage) {
  CCyclicIntList list;
  // An empty list answers 0 from both calls, and Next does not move the cursor: after the pushes
  // below, its first result is the second value.
  EXPECT_EQ(list.Current(), 0);
  EXPECT_EQ(list.Next(), 0);
  for (int32_t i = 0; i < CCyclicIntList::kCapacity; ++i) EXPECT_TRUE(list.Push(i * 10));
  // A push into a full list is refused and leaves the count unchanged.
  EXPECT_FALSE(list.Push(999));
  EXPECT_EQ(list.Count(), CCyclicIntList::kCapacity);
  // The loop begins at 1 because the cursor already stands on the first value; the call after it
  // wraps back to that value, 0.
  for (int32_t i = 1; i < CCyclicIntList::kCapacity; ++i) EXPECT_EQ(list.Next(), i * 10);
  EXPECT_EQ(list.Next(), 0);
}

}  // namespace
