// The UTF-16 fonts: 1-bit glyphs read in place from "unifont.mul" and
// "unifont1.mul" .. "unifont6.mul", drawn in one colour with optional italic,
// bold, underline, a half-intensity edge, inline colour codes and highlighted
// ranges; measured and word-wrapped. Colours are 16-bit values as the
// destination uses them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "ui/gump_image.h"

inline constexpr int32_t kUnicodeFontCount = 7;

struct UnicodeFont;

// Maps the seven files (absent ones stay absent) and sets the loaded flag;
// the drawing and measuring functions call it on first use.
void LoadUnicodeFonts();
// Unmaps every font and clears the loaded flag.
void ReleaseUnicodeFonts();
// Uses `file` in place as font `index` (the caller keeps it alive) and sets
// the loaded flag; false, leaving the font absent, when the file cannot hold
// its offset table.
bool InstallUnicodeFont(int32_t index, std::span<const uint8_t> file);
bool AreUnicodeFontsLoaded();

// ---- font and style --------------------------------------------------------
// Korean and Japanese clients replace indexes above 2 by their overhead-text
// font default; an absent font selects font 0. The font made current, or null.
const UnicodeFont* SelectUnicodeFont(int32_t index);
int32_t GetUnicodeFontIndex();
// Saves font and style, then chooses the font from the style bits.
void SetUnicodeFontStyle(uint32_t style);
void RestoreUnicodeFontStyle();
uint32_t GetUnicodeFontStyle();
bool IsUnicodeStyleBit14Set();
bool IsUnicodeStyleBit15Set();
bool IsUnicodeItalic();
bool IsUnicodeBold();
bool IsUnicodeUnderline();
// The space width the renderer starts with (until a window sets its own).
inline constexpr int32_t kStartSpaceWidth = 8;
int32_t GetSpaceWidth();
// Widths outside 1..20 are warned about (once per value) and kept.
void SetSpaceWidth(int32_t width);
void SetTextShadow(bool on);
bool GetTextShadow();
// The "^" colour codes of item-property lines.
void SetUnicodeColorCodes(bool on);

// ---- glyphs and widths -------------------------------------------------------
// The glyph's bitmap rows (ceil(width / 8) bytes each), or null with the
// outputs 0; the space answers null with width = the space width.
const uint8_t* GetUnicodeGlyph(char16_t character, int32_t& xOffset, int32_t& yOffset,
                               int32_t& width, int32_t& height);
bool UnicodeFontHasGlyph(char16_t character);
int32_t UnicodeGlyphAdvance(char16_t character);
int32_t MeasureUnicodeString(std::u16string_view text);
int32_t MeasureUnicodeStringPrefix(int32_t count, std::u16string_view text);
void MeasureUnicodeText(std::u16string_view text, int32_t& width, int32_t& height, int32_t& third);
int32_t CountUnicodeCharsFitting(std::u16string_view text, int32_t width);

// ---- wrapping ------------------------------------------------------------------
// The last character of the first line, or -2 when no break is needed.
int32_t FindUnicodeWrapPosition(std::u16string_view text, int32_t width);
void MeasureWrappedUnicodeText(std::u16string_view text, int32_t width, int32_t& widest,
                               int32_t& totalHeight, int32_t& third);
void MeasureWrappedUnicodeTextEx(int32_t index, std::u16string_view text, int32_t width, int32_t& x,
                                 int32_t& y);
int32_t FitUnicodeTextToBox(std::u16string_view text, int32_t wrapWidth, int32_t maxX,
                            int32_t maxY);

// ---- drawing (the clip must lie inside the destination) --------------------
void DrawUnicodeText(uint16_t* destination, int32_t pitch, std::u16string_view text, int32_t x,
                     int32_t y, uint16_t colour, const GumpRect& clip);
// Characters whose index lies in [first, last] use highlightColour.
void DrawUnicodeTextHighlighted(uint16_t* destination, int32_t pitch, std::u16string_view text,
                                int32_t x, int32_t y, uint16_t colour, const GumpRect& clip,
                                uint16_t highlightColour, int32_t first, int32_t last);
void DrawUnicodeTextCropped(uint16_t* destination, int32_t pitch, std::u16string_view text,
                            int32_t x, int32_t y, uint16_t colour, const GumpRect& clip);
void DrawWrappedUnicodeText(uint16_t* destination, int32_t width, int32_t pitch,
                            std::u16string_view text, int32_t x, int32_t y, uint16_t colour,
                            const GumpRect& clip, bool centred);
void DrawWrappedUnicodeTextHighlighted(uint16_t* destination, int32_t width, int32_t pitch,
                                       std::u16string_view text, int32_t x, int32_t y,
                                       uint16_t colour, const GumpRect& clip,
                                       uint16_t highlightColour, int32_t first, int32_t last);

// ---- colour texts of rich text --------------------------------------------------
// The 555 colour of a colour name the text begins with (ignoring case), or -1.
int32_t ParseUnicodeColorName(std::u16string_view text);
// "#rrggbb" as a 555 colour, a decimal number (saturating), or -1.
int32_t ParseColorNumber(std::u16string_view text);
