// Writers of the macro files: "keynames.txt" and the lines of a macro file.
#pragma once

#include <string>
#include <string_view>

namespace testdata {

// A "keynames.txt" of 89 lines with the built-in English key names, CR LF.
std::string KeyNamesFile();
// A header line: name, blank, the three flags, CR LF.
std::string MacroHeader(std::string_view key, int ctrl, int alt, int shift);
// An action line: '+', the text as UTF-16LE (8-bit text widened), CR LF.
std::string MacroActionLine(std::u16string_view text);
std::string MacroActionLine(std::string_view text);
inline constexpr std::string_view kMacroEnd = "########\r\n";

}  // namespace testdata
