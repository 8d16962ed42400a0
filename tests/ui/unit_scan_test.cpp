// The scan for the next of two units: the vector form against the plain one.
#include "ui/unit_scan.h"

#include <gtest/gtest.h>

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

}  // namespace
