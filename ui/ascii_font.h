// The 8-bit bitmap fonts of "fonts.mul": 25 slots of 224 glyphs (characters
// 32 to 255), drawn with an optional hue, measured and word-wrapped.
// Characters are unsigned bytes throughout; hues are 1-based (0 = the glyphs'
// own colours, n = hue-table entry n - 1).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "ui/gump_image.h"

inline constexpr int32_t kAsciiFontSlots = 25;

// Start-up: clears the slots, loads "fonts.mul" (a missing file is fatal) and
// sets the grey-only flags of fonts 0 to 8.
void InitAsciiFonts();
void LoadAsciiFonts();
// Replaces the fonts with those of a "fonts.mul" image and sets the grey-only
// flags; a file that ends early leaves the remaining slots absent. The count
// of fonts read.
int32_t InstallAsciiFonts(std::span<const uint8_t> file);
void ShutdownAsciiFonts();

bool AsciiFontExists(int32_t font);
int32_t AsciiGlyphWidth(int32_t font, int32_t character);
bool AsciiFontHasGlyph(int32_t font, int32_t character);
int32_t AsciiTextWidth(int32_t font, int32_t count, std::string_view text);
bool MeasureAsciiText(int32_t font, std::string_view text, int32_t& width, int32_t& height,
                      int32_t& baseline);

// The clip must lie inside the destination; it is kept within its columns.
int32_t DrawAsciiGlyph(int32_t font, int32_t x, int32_t baseline, int32_t hue, int32_t character,
                       uint16_t* destination, int32_t pitch, const GumpRect& clip);
bool DrawAsciiText(int32_t x, int32_t baseline, int32_t font, int32_t hue, std::string_view text,
                   uint16_t* destination, int32_t pitch, const GumpRect& clip);
// Word-wrapped with the first line's top at y; the total height.
int32_t DrawAsciiTextWrapped(int32_t x, int32_t y, int32_t font, int32_t hue, std::string_view text,
                             int32_t width, uint16_t* destination, int32_t pitch,
                             const GumpRect& clip, int32_t indent, int32_t lineHeight,
                             bool centred);
bool MeasureWrappedAsciiText(int32_t font, std::string_view text, int32_t width, int32_t& widest,
                             int32_t& totalHeight, int32_t& firstBaseline, int32_t indent);
// The last character of the first line, or -1 when the text needs no break.
int32_t FindAsciiBreakIndex(int32_t font, std::string_view text, int32_t width);
void AsciiCaretPosition(int32_t font, int32_t index, std::string_view text, int32_t width,
                        int32_t& x, int32_t& y);
int32_t AsciiCharsFitting(int32_t font, std::string_view text, int32_t width);
int32_t FitAsciiTextToBox(int32_t font, std::string_view text, int32_t wrapWidth, int32_t maxX,
                          int32_t maxY);
// One line, ending in "..." when it is too wide for the clip.
bool DrawAsciiTextCropped(int32_t x, int32_t baseline, int32_t font, int32_t hue,
                          std::string_view text, uint16_t* destination, int32_t pitch,
                          const GumpRect& clip);
bool DrawAsciiTextCroppedWide(int32_t x, int32_t baseline, int32_t font, int32_t hue,
                              std::u16string_view text, uint16_t* destination, int32_t pitch,
                              const GumpRect& clip);
