// The scan for the next of two units: the vector form against the plain one.
#include "ui/unit_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Every form the machine has, beside the one FindEitherUnit chooses.
std::vector<size_t (*)(const char16_t*, size_t, size_t, char16_t, char16_t)> Forms() {
  std::vector<size_t (*)(const char16_t*, size_t, size_t, char16_t, char16_t)> forms{
      &FindEitherUnit, &FindEitherUnitNarrow};
  if (HaveWideUnitScan()) forms.push_back(&FindEitherUnitWide);
  return forms;
}

// Every start and length up to 40 units, with the wanted units (and units
// that differ from them in one byte only) at every place or nowhere.
TEST(FindEitherUnit, MatchesThePlainScanAtEveryStartLengthAndPlace) {
  const char16_t kinds[] = {u'a', u'<', u'\\', char16_t(0x3C00), char16_t(0x013C), u'\u4E00'};
  for (size_t size = 0; size <= 40; ++size) {
    for (size_t place = 0; place <= size; ++place) {
      for (char16_t kind : kinds) {
        std::u16string text(size, u'x');
        if (place < size) text[place] = kind;
        if (size > 3) text[size - 1] = u'\\';
        for (size_t from = 0; from <= size + 1; ++from) {
          for (auto form : Forms())
            ASSERT_EQ(form(text.data(), size, from, u'<', u'\\'),
                      FindEitherUnitPlain(text.data(), size, from, u'<', u'\\'))
                << "size " << size << " place " << place << " from " << from;
        }
      }
    }
  }
}

// Texts long enough for the wide turns: two hits at any two places, found
// from starts around each of them.
TEST(FindEitherUnit, MatchesThePlainScanOverLongTexts) {
  for (size_t size = 0; size <= 160; size += 3) {
    for (size_t first = 0; first <= size; ++first) {
      for (size_t second : {first + 1, first + 9, first + 17, first + 40, first + 70}) {
        std::u16string text(size, u'x');
        if (first < size) text[first] = u'<';
        if (second < size) text[second] = u'\\';
        for (size_t from : {size_t{0}, size_t{1}, size_t{7}, first ? first - 1 : 0, first, first + 1,
                            second, size})
          for (auto form : Forms())
            ASSERT_EQ(form(text.data(), size, from, u'<', u'\\'),
                      FindEitherUnitPlain(text.data(), size, from, u'<', u'\\'))
                << "size " << size << " hits " << first << ", " << second << " from " << from;
      }
    }
  }
}

TEST(FindEitherUnit, AnswersTheSizeWhenNeitherUnitComes) {
  const std::u16string text = u"plain words with no tags at all, long enough for vectors";
  EXPECT_EQ(FindEitherUnit(text.data(), text.size(), 0, u'<', u'\\'), text.size());
  EXPECT_EQ(FindEitherUnit(text.data(), text.size(), 5, u'<', u'w'), 6u);
  EXPECT_EQ(FindEitherUnit(text.data(), 3, 0, u'<', u'w'), 3u);  // never past the size
}

// Every form of the marking, and the steps through the marks, against the
// plain scan: lengths around the word and vector sizes, hits anywhere.
TEST(MarkEitherUnit, MarksWhatThePlainScanFinds) {
  std::vector<void (*)(const char16_t*, size_t, char16_t, char16_t, uint64_t*)> forms{
      &MarkEitherUnit, &MarkEitherUnitPlain, &MarkEitherUnitNarrow};
  if (HaveWideUnitScan()) forms.push_back(&MarkEitherUnitWide);
  for (size_t size : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{31}, size_t{63},
                      size_t{64}, size_t{65}, size_t{127}, size_t{128}, size_t{200}}) {
    for (size_t first = 0; first <= size; first += 7) {
      std::u16string text(size, u'x');
      if (first < size) text[first] = u'<';
      for (size_t k = first + 5; k < size; k += 11) text[k] = k % 2 ? u'\\' : char16_t(0x3C00);
      for (auto form : forms) {
        // The words past the marks stay as they were; the marks' own words
        // are written whole.
        std::vector<uint64_t> words((size + 63) / 64 + 1, ~uint64_t{0});
        form(text.data(), size, u'<', u'\\', words.data());
        for (size_t k = 0; k < words.size() * 64; ++k) {
          const bool marked = (words[k / 64] >> (k % 64)) & 1;
          const bool expected =
              k < size ? (text[k] == u'<' || text[k] == u'\\') : k >= (size + 63) / 64 * 64;
          ASSERT_EQ(marked, expected) << "size " << size << " unit " << k;
        }
      }
      const UnitMarks marks(text.data(), size, u'<', u'\\');
      for (size_t from = 0; from <= size + 1; ++from) {
        ASSERT_EQ(marks.Next(from), FindEitherUnitPlain(text.data(), size, from, u'<', u'\\'))
            << "size " << size << " from " << from;
        for (size_t end : {from, from + 3, from + 70, size}) {
          const size_t limit = std::min(end, size);
          const size_t plain = FindEitherUnitPlain(text.data(), limit, from, u'<', u'\\');
          ASSERT_EQ(marks.Next(from, end), plain)
              << "size " << size << " from " << from << " end " << end;
        }
      }
    }
  }
}

}  // namespace
