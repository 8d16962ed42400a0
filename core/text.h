// Free functions over NUL-terminated UTF-16 texts (char16_t units) and 8-bit
// texts: length, copy, concatenation, comparison, case folding, widening and
// narrowing, UTF-8, numbers, the CJK line-break rule and two case-insensitive
// searches.
//
// A null text argument reads as the empty text. Apart from the functions
// that take a size, none checks the room in a destination: the caller sizes
// it. Only WideStrDup allocates. Every function is reentrant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// ---- length, copy and concatenation (destination first) -------------------

size_t WideStrLen(const char16_t* text);
// Copies src with its NUL; returns dst.
char16_t* WideStrCopy(char16_t* dst, const char16_t* src);
// Copies at most n units and then a NUL, so dst must hold n + 1 units. Does
// nothing when dst or src is null.
char16_t* WideStrCopyN(char16_t* dst, const char16_t* src, size_t n);
// A new buffer of length + 1 units holding a copy; null for a null text.
std::unique_ptr<char16_t[]> WideStrDup(const char16_t* text);
char16_t* WideStrCat(char16_t* dst, const char16_t* src);
// Appends so that the result with its NUL fits in n units: dst's own text is
// walked while at least two units of room remain (a longer text is cut
// there), src is copied while more than one unit of room remains, then a NUL.
// With n = 0 nothing is written.
char16_t* WideStrCatN(char16_t* dst, const char16_t* src, size_t n);
// Appends the bytes sign-extended: 0x80-0xFF become U+FF80-U+FFFF.
char16_t* WideStrCatNarrow(char16_t* dst, const char* src);

// ---- comparison: -1, 0 or 1, units compared as unsigned numbers ------------

int WideStrCmp(const char16_t* a, const char16_t* b);
// Folds only 'A'..'Z' (plus 32) on both sides.
int WideStrICmp(const char16_t* a, const char16_t* b);
// As WideStrICmp over at most n units.
int WideStrNICmp(const char16_t* a, const char16_t* b, size_t n);

// ---- case and character classes -------------------------------------------

// Folds A-Z, the Latin-1 capitals, most of Latin Extended-A, and maps the
// upper half of code page 437 (as text from old 8-bit sources arrives) to the
// Latin-1 lower-case letters.
char16_t FoldCharCase(char16_t unit);
// 'a'..'z' minus 32; every other unit unchanged.
char16_t ToUpperAscii(char16_t unit);
bool IsSpaceChar(char16_t unit);  // the unit is 0x20
bool IsDigitChar(char16_t unit);  // '0'..'9'
uint8_t LowByte(uint32_t value);

// ---- widening and narrowing (destination first) ---------------------------

// Each byte zero-extended (0x80-0xFF give U+0080-U+00FF), then a NUL.
char16_t* AsciiToWide(char16_t* dst, const char* src);
// At most n bytes zero-extended, then a NUL (dst holds n + 1 units); nothing
// when dst or src is null.
char16_t* AsciiToWideN(char16_t* dst, const char* src, size_t n);
// Each byte sign-extended (0x80-0xFF give U+FF80-U+FFFF), then a NUL.
char16_t* NarrowToWideSigned(char16_t* dst, const char* src);
// The low byte of every unit, then a NUL.
char* WideToNarrowLowByte(char* dst, const char16_t* src);
// Units below 0x80 become bytes, the others are dropped, then a NUL.
char* WideToAscii(char* dst, const char16_t* src);

// Decodes one-, two- and three-byte UTF-8 into at most n units; dst[n - 1]
// is always NUL. Nothing happens when n is 0 or dst is null. Malformed input
// never reads past src's terminator: a continuation byte in lead position, a
// lead byte of 0xF0 or above (with its continuation bytes) and a sequence cut
// short by the terminator each give U+FFFD.
void Utf8ToWide(char16_t* dst, const char* src, size_t n);
// Encodes into a buffer of n bytes and returns the bytes written with the
// NUL. With n = 0 nothing is written and the result is the size the text
// needs, NUL included. A unit is written only while it leaves room for the
// NUL and one spare byte; the first that does not fit ends the text. A null
// src, or a null dst with n > 0, gives 0.
size_t WideToUtf8(char* dst, const char16_t* src, size_t n);
// UTF-8 of a UTF-16 text (stopping at a NUL unit) in at most `maxBytes`
// bytes, cut before the first character that does not fit whole; a
// surrogate pair becomes one four-byte character and an unpaired surrogate
// U+FFFD.
std::string EncodeUtf8Bounded(std::u16string_view text, size_t maxBytes);

// ---- numbers ---------------------------------------------------------------

// Signed decimal: each '-' before the first other unit flips the sign, '+'
// is skipped, digits accumulate; any other unit ends the number. The value
// wraps modulo 2^32 instead of overflowing.
int32_t WideStrToInt(const char16_t* text);
// The same with hexadecimal digits 0-9, a-f, A-F.
int32_t WideHexToInt(const char16_t* text);
// Writes '-' and the magnitude for a negative value, then the digits (0-9
// then lower-case letters) and a NUL; returns dst. Radix 10 needs 12 units;
// a radix outside 2..36 is taken as 10. The smallest integer is written as
// its true magnitude.
char16_t* IntToWideString(int32_t value, char16_t* dst, int radix);

// ---- search and line breaking ---------------------------------------------

// Index of the first occurrence of pattern in text, bytes folded A-Z only,
// or -1. An empty pattern is found at 0.
int32_t FindTextNoCase(const char* pattern, const char* text);
// The same over UTF-16 units folded through FoldCharCase.
int32_t FindWideTextNoCase(const char16_t* pattern, const char16_t* text);
// 1 when a wrapped line may end after `before` and the next line begin with
// `after`, else 0. Western text breaks only after a space; CJK text may break
// between any two characters except around its opening and closing marks.
int CanBreakLineBetween(char16_t before, char16_t after);

// The decimal number at the start of an 8-bit text as the C library's atoi
// reads it (leading white space, one sign), wrapping instead of overflowing;
// no digits give 0.
int32_t ParseLeadingDecimal(const char* text);
