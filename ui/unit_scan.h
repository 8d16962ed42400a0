// Finding the next of two UTF-16 units in a text, as the tag parsers do
// between tags.
#pragma once

#include <cstddef>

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
