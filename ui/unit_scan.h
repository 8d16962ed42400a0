// Finding the next of two UTF-16 units in a text, as the tag parsers do
// between tags.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

// The first position at or after `from` (and before `size`) whose unit is
// `a` or `b`; `size` when there is none.
size_t FindEitherUnit(const char16_t* text, size_t size, size_t from, char16_t a, char16_t b);
// The same one unit at a time, as machines without vectors do it.
size_t FindEitherUnitPlain(const char16_t* text, size_t size, size_t from, char16_t a,
                           char16_t b);
// The forms FindEitherUnit chooses from: eight units a vector (every x86-64
// machine), and sixteen where HaveWideUnitScan() says the machine can.
size_t FindEitherUnitNarrow(const char16_t* text, size_t size, size_t from, char16_t a,
                            char16_t b);
size_t FindEitherUnitWide(const char16_t* text, size_t size, size_t from, char16_t a,
                          char16_t b);
bool HaveWideUnitScan();

// Marks the units of text[0, size) that are `a` or `b`: bit k % 64 of
// words[k / 64] for unit k. `words` holds (size + 63) / 64 entries; the bits
// past the size are left clear.
void MarkEitherUnit(const char16_t* text, size_t size, char16_t a, char16_t b, uint64_t* words);
// The forms MarkEitherUnit chooses from, as for FindEitherUnit.
void MarkEitherUnitPlain(const char16_t* text, size_t size, char16_t a, char16_t b,
                         uint64_t* words);
void MarkEitherUnitNarrow(const char16_t* text, size_t size, char16_t a, char16_t b,
                          uint64_t* words);
void MarkEitherUnitWide(const char16_t* text, size_t size, char16_t a, char16_t b,
                        uint64_t* words);

// The places of two units in a text, marked once by vectors and then read
// bit by bit: a parser that looks for the next of them again and again (and
// in more than one pass) steps from one to the next in a few instructions
// instead of starting a scan each time.
class UnitMarks {
 public:
  UnitMarks(const char16_t* text, size_t size, char16_t a, char16_t b) : size_(size) {
    // Every word is written by the marking: none is cleared first.
    words_ = std::make_unique_for_overwrite<uint64_t[]>((size + 63) / 64);
    MarkEitherUnit(text, size, a, b, words_.get());
  }

  // The first marked position in [from, end); `end` (the size at most)
  // when none. Words past `end` are not read.
  size_t Next(size_t from, size_t end) const {
    if (end > size_) end = size_;
    if (from >= end) return end;
    size_t w = from / 64;
    const size_t last = (end - 1) / 64;
    uint64_t bits = words_[w] & (~uint64_t{0} << (from % 64));
    while (bits == 0) {
      if (w == last) return end;
      bits = words_[++w];
    }
    const size_t at = w * 64 + size_t(std::countr_zero(bits));
    return at < end ? at : end;
  }
  size_t Next(size_t from) const { return Next(from, size_); }

 private:
  size_t size_;
  std::unique_ptr<uint64_t[]> words_;
};
