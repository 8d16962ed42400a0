/*
 * Works on NUL-terminated text in 16-bit units and in bytes: copying, comparing, case folding,
 * converting between encodings, parsing and printing integers, searching without regard to case,
 * and deciding where a line may break. The functions share no mutable state; callers supply the
 * buffers, except where a new array or string is returned. Many copy routines take no buffer size,
 * so the caller must provide room for the result and its NUL. Two kinds of folding exist side by
 * side: comparisons fold A-Z alone, while the wide search folds through FoldCharCase.
 */
#include "core/text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

namespace {

constexpr char16_t kEmptyWide[1] = {0};
constexpr char kEmptyNarrow[1] = {0};

// Turns null into an empty string, so the loops that follow need a test for the NUL alone.
const char16_t* OrEmpty(const char16_t* text) { return text ? text : kEmptyWide; }
const char* OrEmpty(const char* text) { return text ? text : kEmptyNarrow; }

// Plain char may be signed; without the cast a byte such as 0xE9 would widen to a negative number.
uint8_t ByteAt(const char* text, size_t i) { return static_cast<uint8_t>(text[i]); }

// Folds towards lower case: 'A' (0x41) becomes 'a' (0x61). Accented letters pass through
// unchanged.
char16_t FoldAsciiUpper(char16_t unit) {
  return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + 32) : unit;
}

// The classic-locale tolower: only A-Z fold, bytes taken as unsigned.
uint8_t FoldByte(uint8_t b) { return (b >= 'A' && b <= 'Z') ? static_cast<uint8_t>(b + 32) : b; }

// Has no result for equality, so callers test that the values differ first.
int Sign(uint32_t a, uint32_t b) { return a < b ? -1 : 1; }

}  // namespace

// ---- length, copy and concatenation ----------------------------------------

size_t WideStrLen(const char16_t* text) {
  if (!text) return 0;
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

char16_t* WideStrCopy(char16_t* dst, const char16_t* src) {
  if (!dst) return dst;
  src = OrEmpty(src);
  size_t i = 0;
  // The test comes after the copy, so the terminating NUL is copied too and an empty source still
  // writes one unit.
  do {
    dst[i] = src[i];
  } while (src[i++]);
  return dst;
}

char16_t* WideStrCopyN(char16_t* dst, const char16_t* src, size_t n) {
  // Unlike WideStrCopy, a null source leaves dst as it was instead of emptying it.
  if (!dst || !src) return dst;
  size_t i = 0;
  for (; i < n && src[i]; ++i) dst[i] = src[i];
  // The NUL comes on top of the n units: copying "abcd" with n = 3 writes four units, so dst needs
  // room for n + 1.
  dst[i] = 0;
  return dst;
}

std::unique_ptr<char16_t[]> WideStrDup(const char16_t* text) {
  if (!text) return nullptr;
  const size_t len = WideStrLen(text);
  auto copy = std::make_unique<char16_t[]>(len + 1);
  std::copy(text, text + len + 1, copy.get());
  return copy;
}

char16_t* WideStrCat(char16_t* dst, const char16_t* src) {
  if (!dst) return dst;
  WideStrCopy(dst + WideStrLen(dst), src);
  return dst;
}

char16_t* WideStrCatN(char16_t* dst, const char16_t* src, size_t n) {
  // A zero-unit buffer has no room even for the NUL.
  if (!dst || n == 0) return dst;
  // Here n is the size of the whole buffer, not the number of units to append. With n = 6, "abc"
  // plus "defg" gives "abcde" and a NUL in the last unit. If no NUL is found in the first n - 1
  // units, the last unit is overwritten with one.
  src = OrEmpty(src);
  size_t i = 0;
  while (n - i >= 2 && dst[i]) ++i;
  for (; n - i > 1 && *src; ++i, ++src) dst[i] = *src;
  dst[i] = 0;
  return dst;
}

char16_t* WideStrCatNarrow(char16_t* dst, const char* src) {
  if (!dst) return dst;
  // Bytes from 0x80 up are sign-extended here, as NarrowToWideSigned does, so they do not become
  // Latin-1 units.
  NarrowToWideSigned(dst + WideStrLen(dst), src);
  return dst;
}

// ---- comparison --------------------------------------------------------------

int WideStrCmp(const char16_t* a, const char16_t* b) {
  a = OrEmpty(a);
  b = OrEmpty(b);
  for (;; ++a, ++b) {
    // Orders by the numeric value of the first differing unit, not by any language's alphabet. A
    // shorter string sorts first because its NUL is the smallest unit.
    if (*a != *b) return Sign(*a, *b);
    if (!*a) return 0;
  }
}

int WideStrICmp(const char16_t* a, const char16_t* b) {
  a = OrEmpty(a);
  b = OrEmpty(b);
  for (;; ++a, ++b) {
    const char16_t ca = FoldAsciiUpper(*a);
    const char16_t cb = FoldAsciiUpper(*b);
    if (ca != cb) return Sign(ca, cb);
    if (!ca) return 0;
  }
}

int WideStrNICmp(const char16_t* a, const char16_t* b, size_t n) {
  a = OrEmpty(a);
  b = OrEmpty(b);
  // At most n units are examined; n = 0 makes any two strings equal.
  for (size_t i = 0; i < n; ++i) {
    const char16_t ca = FoldAsciiUpper(a[i]);
    const char16_t cb = FoldAsciiUpper(b[i]);
    if (ca != cb) return Sign(ca, cb);
    if (!ca) return 0;
  }
  return 0;
}

// ---- case and character classes ----------------------------------------------

char16_t FoldCharCase(char16_t unit) {
  // Code page 437 upper half -> Latin-1 lower case, indexed by unit - 0x80;
  // 0 marks a unit without a pair.
  static constexpr std::array<char16_t, 0x1B> kCp437 = {
      0xC7, 0xFC, 0xE9, 0xE3, 0xE4, 0xE0, 0,    0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0,
      0xC4, 0,    0xEB, 0,    0,    0xF4, 0xF6, 0,    0xFB, 0xF9, 0,    0xD6, 0xDC};
  // The mapped unit goes on through the folding below, so table entries in upper case end up in
  // lower case as well: 0x8E maps to 0xC4 and then folds to 0xE4.
  if (unit >= 0x80 && unit < 0x80 + kCp437.size() && kCp437[unit - 0x80]) {
    unit = kCp437[unit - 0x80];
  }
  if ((unit >= 0x41 && unit <= 0x5A) || (unit >= 0xC0 && unit <= 0xDD)) {
    return static_cast<char16_t>(unit + 32);
  }
  // Setting the low bit turns an even unit into the odd one after it, 0x100 into 0x101, and leaves
  // odd units alone.
  if (unit >= 0x100 && unit <= 0x176) return static_cast<char16_t>(unit | 1);
  // In this range the pairs start on an odd unit, so rounding up to even is needed: 0x179 becomes
  // 0x17A, and 0x17A stays.
  if (unit >= 0x179 && unit <= 0x17D) return static_cast<char16_t>((unit + 1) & ~1);
  return unit;
}

char16_t ToUpperAscii(char16_t unit) {
  return (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - 32) : unit;
}

bool IsSpaceChar(char16_t unit) { return unit == 0x20; }
bool IsDigitChar(char16_t unit) { return unit >= u'0' && unit <= u'9'; }
uint8_t LowByte(uint32_t value) { return static_cast<uint8_t>(value & 0xFF); }

// ---- widening and narrowing ----------------------------------------------------

char16_t* AsciiToWide(char16_t* dst, const char* src) {
  if (!dst) return dst;
  src = OrEmpty(src);
  size_t i = 0;
  // Zero-extends, so byte 0xE9 becomes unit 0x00E9; NarrowToWideSigned gives 0xFFE9 for the same
  // byte.
  for (; src[i]; ++i) dst[i] = ByteAt(src, i);
  dst[i] = 0;
  return dst;
}

char16_t* AsciiToWideN(char16_t* dst, const char* src, size_t n) {
  // Follows WideStrCopyN: a null source leaves dst untouched, and up to n + 1 units are written.
  if (!dst || !src) return dst;
  size_t i = 0;
  for (; i < n && src[i]; ++i) dst[i] = ByteAt(src, i);
  dst[i] = 0;
  return dst;
}

char16_t* NarrowToWideSigned(char16_t* dst, const char* src) {
  if (!dst) return dst;
  src = OrEmpty(src);
  size_t i = 0;
  for (; src[i]; ++i) {
    // The step through signed char fixes the sign extension whether plain char is signed or not.
    dst[i] = static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(src[i])));
  }
  dst[i] = 0;
  return dst;
}

char* WideToNarrowLowByte(char* dst, const char16_t* src) {
  if (!dst) return dst;
  src = OrEmpty(src);
  size_t i = 0;
  // The high byte is dropped without a check: 0x0141 comes out as 0x41, 'A'.
  for (; src[i]; ++i) dst[i] = static_cast<char>(LowByte(src[i]));
  dst[i] = 0;
  return dst;
}

char* WideToAscii(char* dst, const char16_t* src) {
  if (!dst) return dst;
  src = OrEmpty(src);
  size_t out = 0;
  for (; *src; ++src) {
    // Units outside ASCII are left out, not replaced, so the result can be shorter than the source
    // and positions need not correspond.
    if (*src < 0x80) dst[out++] = static_cast<char>(*src);
  }
  dst[out] = 0;
  return dst;
}

void Utf8ToWide(char16_t* dst, const char* src, size_t n) {
  if (n == 0 || !dst) return;
  // Written before the null test, so a null source yields an empty string. n counts the units of
  // dst, including the one for the NUL.
  dst[0] = 0;
  if (!src) return;
  constexpr char16_t kReplacement = 0xFFFD;
  size_t in = 0;
  for (size_t produced = 0; produced < n;) {
    const uint8_t lead = ByteAt(src, in);
    char16_t unit = kReplacement;
    if (lead < 0x80) {
      unit = lead;
      in += 1;
    } else if (lead < 0xC0) {
      in += 1;  // a continuation byte where a character should start
    } else if (lead < 0xE0) {
      // Each following byte is read only after the one before it proved not to be the NUL, so a
      // sequence cut off by the end of the text never carries the reading past it.
      const uint8_t b1 = ByteAt(src, in + 1);
      if (b1 == 0) {
        in += 1;  // cut short: the terminator is read next
      } else {
        // Joins five bits of the lead with six of the next byte: C3 A9 gives 0xE9.
        unit = static_cast<char16_t>(((lead & 0x1F) << 6) | (b1 & 0x3F));
        in += 2;
      }
    } else if (lead < 0xF0) {
      const uint8_t b1 = ByteAt(src, in + 1);
      const uint8_t b2 = b1 ? ByteAt(src, in + 2) : 0;
      if (b1 == 0) {
        in += 1;
      } else if (b2 == 0) {
        in += 2;
      } else {
        // Joins four, six and six bits: E2 82 AC gives 0x20AC.
        unit = static_cast<char16_t>(((lead & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
        in += 3;
      }
    } else {
      // Beyond the Basic Multilingual Plane: one replacement for the lead
      // and the continuation bytes that follow it.
      in += 1;
      // The NUL fails this mask test, so the skip stops at the end of the text.
      for (int k = 0; k < 3 && (ByteAt(src, in) & 0xC0) == 0x80; ++k) in += 1;
    }
    dst[produced++] = unit;
    if (unit == 0) break;
  }
  // When the text fills all n units the last one is given up for the NUL; a shorter text has
  // already stored its own.
  dst[n - 1] = 0;
}

size_t WideToUtf8(char* dst, const char16_t* src, size_t n) {
  if (!src) return 0;
  // A size of 0 asks for a measurement: nothing is written, dst may be null, and the result counts
  // the NUL. Units 0x61, 0xE9 and 0x20AC need 1 + 2 + 3 + 1 = 7 bytes.
  if (n == 0) {
    size_t need = 1;
    for (; *src; ++src) need += *src < 0x80 ? 1 : *src < 0x800 ? 2 : 3;
    return need;
  }
  if (!dst) return 0;
  dst[0] = 0;
  size_t w = 0;
  for (; *src; ++src) {
    // Units are encoded singly, so the halves of a surrogate pair become two three-byte sequences;
    // EncodeUtf8Bounded joins them into one of four bytes.
    const char16_t u = *src;
    if (u < 0x80) {
      // Room is tested for the whole sequence before its first byte is stored, so a cut falls
      // between sequences, not inside one.
      if (w + 2 >= n) break;
      dst[w++] = static_cast<char>(u);
    } else if (u < 0x800) {
      if (w + 3 >= n) break;
      dst[w++] = static_cast<char>(0xC0 | (u >> 6));
      dst[w++] = static_cast<char>(0x80 | (u & 0x3F));
    } else {
      if (w + 4 >= n) break;
      dst[w++] = static_cast<char>(0xE0 | (u >> 12));
      dst[w++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      dst[w++] = static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  dst[w] = 0;
  // Counts the NUL, so an empty source returns 1 while a null source returns 0.
  return w + 1;
}

std::string EncodeUtf8Bounded(std::u16string_view text, size_t maxBytes) {
  std::string out;
  for (size_t i = 0; i < text.size() && text[i] != 0; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600. The extra step of i consumes the second half.
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A half without its partner has no valid UTF-8 form, so the replacement character stands in
      // for it.
      c = 0xFFFD;
    }
    char bytes[4];
    size_t n = 0;
    if (c < 0x80) {
      bytes[n++] = static_cast<char>(c);
    } else if (c < 0x800) {
      bytes[n++] = static_cast<char>(0xC0 | (c >> 6));
      bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      bytes[n++] = static_cast<char>(0xE0 | (c >> 12));
      bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      bytes[n++] = static_cast<char>(0xF0 | (c >> 18));
      bytes[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      bytes[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes[n++] = static_cast<char>(0x80 | (c & 0x3F));
    }
    // Ends at the first character that does not fit instead of trying shorter ones after it, so
    // the result is an unbroken beginning of the text. Two three-byte characters with maxBytes = 5
    // give 3 bytes.
    if (out.size() + n > maxBytes) break;
    out.append(bytes, n);
  }
  return out;
}

// ---- numbers -------------------------------------------------------------------

namespace {

int DigitValue(char16_t unit, uint32_t radix) {
  int d = -1;
  if (unit >= u'0' && unit <= u'9') d = unit - u'0';
  else if (unit >= u'a' && unit <= u'z') d = unit - u'a' + 10;
  else if (unit >= u'A' && unit <= u'Z') d = unit - u'A' + 10;
  // A digit too large for the radix counts as no digit: 'f' is 15 in hexadecimal but ends a
  // decimal number. The NUL also gives -1, which is what stops the parser.
  return (d >= 0 && static_cast<uint32_t>(d) < radix) ? d : -1;
}

// Accumulated in unsigned 32 bits: text from outside may hold any number of
// digits, and wrapping is what the signed form gives wherever it does not
// overflow.
int32_t ParseSignedNumber(const char16_t* text, uint32_t radix) {
  if (!text) return 0;
  uint32_t value = 0;
  bool negative = false;
  for (;; ++text) {
    const char16_t u = *text;
    if (u == u'-') {
      // Signs are accepted anywhere and each '-' flips the result: "--5" is 5 and "1-2" is -12.
      // Spaces are not skipped, so " 5" is 0.
      negative = !negative;
    } else if (u != u'+') {
      const int d = DigitValue(u, radix);
      if (d < 0) break;
      value = value * radix + static_cast<uint32_t>(d);
    }
  }
  return static_cast<int32_t>(negative ? 0u - value : value);
}

}  // namespace

int32_t WideStrToInt(const char16_t* text) { return ParseSignedNumber(text, 10); }
// No prefix is recognised: "0x1F" stops at the 'x' and gives 0.
int32_t WideHexToInt(const char16_t* text) { return ParseSignedNumber(text, 16); }

char16_t* IntToWideString(int32_t value, char16_t* dst, int radix) {
  if (!dst) return dst;
  // A radix outside 2 to 36 falls back to decimal, since the digit table has 36 entries.
  if (radix < 2 || radix > 36) radix = 10;
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  // The magnitude in unsigned arithmetic, so that the smallest integer has one.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  // 32 digits suffice for the longest case, radix 2. With a sign and the NUL, dst may need 34
  // units.
  char16_t reversed[32];
  size_t count = 0;
  // Runs at least once, so 0 prints as "0". Digits come out lowest first and are reversed below.
  do {
    reversed[count++] = static_cast<char16_t>(kDigits[magnitude % static_cast<uint32_t>(radix)]);
    magnitude /= static_cast<uint32_t>(radix);
  } while (magnitude);
  size_t out = 0;
  // The sign is used with every radix: -255 in radix 16 is "-ff", not a two's complement pattern.
  if (value < 0) dst[out++] = u'-';
  while (count) dst[out++] = reversed[--count];
  dst[out] = 0;
  return dst;
}

// ---- search ----------------------------------------------------------------------

namespace {

// A few dozen elements on the stack, more on the heap.
template <typename T, size_t N>
class SmallArray {
 public:
  explicit SmallArray(size_t n) {
    // Up to N elements stay in local_; beyond that data_ is redirected to the heap, and indexing
    // is the same either way.
    if (n > N) {
      heap_.resize(n);
      data_ = heap_.data();
    }
  }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }

 private:
  std::array<T, N> local_;  // every element used is written before it is read
  std::vector<T> heap_;
  // Points into the object itself while the local storage is in use, so an instance must be used
  // where it was built, not copied.
  T* data_ = local_.data();
};

// Boyer-Moore over folded characters. The bad-character table is keyed by the
// low byte of the folded character; where several pattern characters share a
// key it keeps the smallest shift, which is always safe, so a 256-byte table
// gives the same matches as one entry per character without filling 64K
// entries on every call. The good-suffix table is sized by the pattern.
template <typename Unit, typename Fold>
int32_t BoyerMooreNoCase(const Unit* pattern, const Unit* text, Fold fold) {
  const size_t m = pattern ? [&] {
    size_t k = 0;
    while (pattern[k]) ++k;
    return k;
  }() : 0;
  // An empty or null pattern is found at position 0, even in a null text. A null text otherwise
  // has length 0 and fails the length test below.
  if (m == 0) return 0;
  size_t n = 0;
  if (text) {
    while (text[n]) ++n;
  }
  if (m > n) return -1;

  constexpr size_t kLocal = 64;
  SmallArray<uint32_t, kLocal> x(m);  // the folded pattern
  // The pattern is folded once here; text units are folded as they are compared.
  for (size_t i = 0; i < m; ++i) x[i] = fold(pattern[i]);

  std::array<uint8_t, 256> bad;
  // Shifts are stored in a byte and capped at 255. For a longer pattern that only means smaller
  // steps, never a skipped match.
  bad.fill(static_cast<uint8_t>(std::min<size_t>(m, 255)));
  for (size_t i = 0; i < m; ++i) {
    // Distance from the pattern's end; later positions overwrite earlier ones, so the smallest
    // remains. For "anpan" the table holds a = 1, n = 0, p = 2 and 5 for the rest.
    bad[x[i] & 0xFF] = static_cast<uint8_t>(std::min<size_t>(m - 1 - i, 255));
  }

  // suff[i]: length of the longest suffix of x[0..i] that is a suffix of x.
  const ptrdiff_t M = static_cast<ptrdiff_t>(m);
  SmallArray<ptrdiff_t, kLocal> suff(m);
  SmallArray<ptrdiff_t, kLocal> good(m);
  suff[m - 1] = M;
  ptrdiff_t f = 0;
  ptrdiff_t g = M - 1;
  for (ptrdiff_t i = M - 2; i >= 0; --i) {
    // x[g+1..f] is already known to equal the pattern's end, so a value computed there can be
    // reused if it stops short of the window's edge. Otherwise comparison resumes at g, which
    // never moves back up. For "anpan" suff becomes 0, 2, 0, 0, 5.
    if (i > g && suff[i + M - 1 - f] < i - g) {
      suff[i] = suff[i + M - 1 - f];
    } else {
      if (i < g) g = i;
      f = i;
      while (g >= 0 && x[g] == x[g + M - 1 - f]) --g;
      suff[i] = f - g;
    }
  }
  // Default for a matched tail that occurs nowhere else: move by the whole pattern.
  for (ptrdiff_t i = 0; i < M; ++i) good[i] = M;
  ptrdiff_t j = 0;
  for (ptrdiff_t i = M - 1; i >= 0; --i) {
    // x[0..i] is both a beginning and an end of the pattern, so a shift may line the two up.
    // Longer ones come first and give smaller shifts, which the test against M keeps.
    if (suff[i] == i + 1) {
      for (; j < M - 1 - i; ++j) {
        if (good[j] == M) good[j] = M - 1 - i;
      }
    }
  }
  // Must run after the loop above, with i rising, so that the nearest earlier occurrence of the
  // tail sets the final shift. For "anpan" good ends as 3, 3, 3, 5, 1.
  for (ptrdiff_t i = 0; i <= M - 2; ++i) good[M - 1 - suff[i]] = M - 1 - i;

  const ptrdiff_t N = static_cast<ptrdiff_t>(n);
  for (ptrdiff_t pos = 0; pos <= N - M;) {
    ptrdiff_t i = M - 1;
    // Keeps the folded text character that failed to match, for the bad-character shift below.
    uint32_t c = 0;
    while (i >= 0 && x[i] == (c = fold(text[pos + i]))) --i;
    if (i < 0) {
      // A position too large for the 32-bit result is reported as not found.
      return pos <= std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(pos) : -1;
    }
    // The bad-character part can be zero or negative, but good[i] is at least 1, so the search
    // always advances. With "anpan", a 'p' under the last letter gives max(1, 2 - 5 + 1 + 4) = 2.
    pos += std::max<ptrdiff_t>(good[i], static_cast<ptrdiff_t>(bad[c & 0xFF]) - M + 1 + i);
  }
  return -1;
}

}  // namespace

int32_t FindTextNoCase(const char* pattern, const char* text) {
  return BoyerMooreNoCase(pattern, text,
                          [](char c) -> uint32_t { return FoldByte(static_cast<uint8_t>(c)); });
}

int32_t FindWideTextNoCase(const char16_t* pattern, const char16_t* text) {
  // Both sides pass through FoldCharCase, so a code page 437 unit can match its Latin-1 letter:
  // 0x8E finds 0xE4.
  return BoyerMooreNoCase(pattern, text, [](char16_t u) -> uint32_t { return FoldCharCase(u); });
}

// ---- line breaking ------------------------------------------------------------------

namespace {

bool IsCjk(char16_t u) {
  return (u >= 0x3000 && u <= 0x9FFF) || (u >= 0xAC00 && u <= 0xD7A3) ||
         (u >= 0xF900 && u <= 0xFAFF);
}

// Opening marks and currency signs, which stay with what follows them.
constexpr char16_t kMayNotEndLine[] = {
    0x0022, 0x0024, 0x0027, 0x0028, 0x005B, 0x005C, 0x007B, 0x00A3, 0x00A5, 0x3008, 0x300A,
    0x300C, 0x300E, 0x3010, 0x3014, 0xFF04, 0xFF08, 0xFF3B, 0xFF5B, 0xFF62, 0xFFE1, 0xFFE5};

// Closing marks, punctuation and unit signs, which stay with what precedes them.
constexpr char16_t kMayNotBeginLine[] = {
    0x0021, 0x0022, 0x0025, 0x0027, 0x0029, 0x002C, 0x002E, 0x003A, 0x003B, 0x003F, 0x005D,
    0x007D, 0x00A2, 0x00B0, 0x2030, 0x2032, 0x2033, 0x2103, 0x3001, 0x3002, 0x3005, 0x3009,
    0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x309B, 0x309C, 0x309D, 0x309E, 0x30FB, 0x30FD,
    0x30FE, 0xFF01, 0xFF05, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D,
    0xFF61, 0xFF63, 0xFF64, 0xFF65, 0xFF9E, 0xFF9F, 0xFFE0};

// Contains uses a binary search, which misses entries in an unsorted table; these checks stop the
// build if an addition breaks the order.
static_assert(std::is_sorted(std::begin(kMayNotEndLine), std::end(kMayNotEndLine)));
static_assert(std::is_sorted(std::begin(kMayNotBeginLine), std::end(kMayNotBeginLine)));

bool Contains(const char16_t* first, const char16_t* last, char16_t u) {
  return std::binary_search(first, last, u);
}

}  // namespace

int CanBreakLineBetween(char16_t before, char16_t after) {
  // Comes first, so a break after a space is allowed whatever follows, even a closing mark.
  if (before == 0x20) return 1;
  // Between two characters outside the CJK ranges there is no break, which keeps words and numbers
  // whole.
  if (!IsCjk(before) && !IsCjk(after)) return 0;
  // Reached only when the other side is CJK; a NUL beside a Latin letter has already given 0.
  if (before == 0 || after == 0) return 1;
  if (Contains(std::begin(kMayNotEndLine), std::end(kMayNotEndLine), before)) return 0;
  // A full stop 0x3002 after 0x3042 gives 0 here, while 'a' followed by 0x3042 passes both tables
  // and gives 1.
  if (Contains(std::begin(kMayNotBeginLine), std::end(kMayNotBeginLine), after)) return 0;
  return 1;
}

int32_t ParseLeadingDecimal(const char* s) {
  if (!s) return 0;
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  bool negative = false;
  // Takes a single sign directly before the digits, unlike ParseSignedNumber: "-12abc" is -12, but
  // "--5" and "- 5" are 0.
  if (*s == '-' || *s == '+') negative = *s++ == '-';
  uint32_t value = 0;
  while (*s >= '0' && *s <= '9') value = value * 10u + static_cast<uint32_t>(*s++ - '0');
  // Overlong numbers wrap modulo 2^32, so "4294967297" gives 1.
  return static_cast<int32_t>(negative ? 0u - value : value);
}
