/*
 * Loads numbered messages into one table and fills the argument tokens in their texts.
 * LoadClilocAndStringTables starts a new table, reads the English file, lays the chosen language
 * over it and runs the registered handler last. Lookups go through GetClilocString, which also
 * works while no table is loaded. FormatClilocWithArgString cuts a tab-separated string into
 * arguments for FormatClilocText, which builds its output apart from the text and assigns it at
 * the end, or assigns an error text instead.
 */
#include "core/cliloc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/language.h"
#include "core/report.h"
#include "core/session.h"
#include "core/string_table.h"
#include "core/text.h"

namespace {

// Message files run to a few megabytes; anything far larger is not one.
constexpr size_t kMaxClilocFileBytes = 64u << 20;
// UTF-8 gives at most one UTF-16 unit per byte, so a text of kMaxTextBytes (4080) fits with its
// terminator.
constexpr size_t kDecodeUnits = 8191;
constexpr int32_t kMaxArgs = 32;
constexpr int32_t kFirstMessage = 500000;
constexpr int32_t kLastMessage = 1999999;

std::unique_ptr<CClilocTable> g_Table;

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Each byte becomes one unit. The cast to uint8_t keeps a byte above 0x7F from being sign-extended
// into a wrong unit.
void AssignNarrowError(CWideString& result, const char* text) {
  std::u16string wide;
  for (const char* p = text; *p; ++p) wide += static_cast<char16_t>(static_cast<uint8_t>(*p));
  result.AssignWide(wide.c_str());
}

// Messages whose "#" arguments are shown as they stand.
bool KeepsHashArgs(int32_t number) {
  static const int32_t kKeep[] = {1041473, 1041509, 1041601, 1043305, 1046414,
                                  1050045, 1060802, 1060804, 1060805, 1060806,
                                  1061112, 1061639, 1062449, 1062452, 1062453,
                                  1062454, 1062481, 1062498, 1070722, 1072305};
  return std::find(std::begin(kKeep), std::end(kKeep), number) != std::end(kKeep);
}

bool InMessageRange(int32_t n) { return n >= kFirstMessage && n <= kLastMessage; }

// Reads the decimal digits at `pos` (no sign): the value, wrapping like
// WideStrToInt.
int32_t DigitsAt(const std::u16string& text, size_t pos) {
  // Unsigned, so that a long run of digits wraps in a defined way. Without a digit the result is
  // 0, which InMessageRange refuses.
  uint32_t value = 0;
  while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9')
    value = value * 10u + static_cast<uint32_t>(text[pos++] - u'0');
  return static_cast<int32_t>(value);
}

}  // namespace

bool CClilocTable::LoadFile(const char* path) {
  auto bytes = ReadSearchPathFile(path, kMaxClilocFileBytes);
  if (!bytes) {
    ReportError("Couldn't open file (%s)!", path ? path : "");
    return false;
  }
  LoadBytes(*bytes);
  return true;
}

void CClilocTable::LoadBytes(std::span<const uint8_t> data) {
  size_t pos = 6;  // a 32-bit and a 16-bit value, both unused
  // The position is tested first because the subtraction would wrap for data shorter than the 6
  // skipped bytes. A record header takes 7 bytes: the number in 4, one byte that is skipped, and
  // the length in 2.
  while (pos < data.size() && data.size() - pos >= 7) {
    const int32_t number = static_cast<int32_t>(Le32(&data[pos]));
    const size_t length = static_cast<size_t>(data[pos + 5]) | (static_cast<size_t>(data[pos + 6]) << 8);
    pos += 7;
    // A record cut short by the end of the file is not a message.
    if (length > data.size() - pos) break;
    // Only the stored text is cut. The position below still moves by the full length, or the next
    // header would be read from the middle of this text.
    const size_t kept = std::min(length, kMaxTextBytes);
    texts_[number].assign(reinterpret_cast<const char*>(&data[pos]), kept);
    pos += length;
  }
}

void CClilocTable::GetString(CWideString& result, int32_t number, bool silent) const {
  const auto it = texts_.find(number);
  if (it == texts_.end()) {
    if (silent) {
      result.AssignWide(u"");
      return;
    }
    char text[96];
    std::snprintf(text, sizeof text, "Error (MegaCliloc) : StringId Not Found : %d", number);
    AssignNarrowError(result, text);
    return;
  }
  // Static, so each lookup that finds a message overwrites it, and two threads must not look
  // messages up at the same time.
  static char16_t decoded[kDecodeUnits];
  Utf8ToWide(decoded, it->second.c_str(), kDecodeUnits);
  result.AssignWide(decoded);
}

CClilocTable* GetClilocTable() { return g_Table.get(); }

void FreeClilocTable() { g_Table.reset(); }

namespace {
// Held inside a function so that it is constructed on first use, and a handler can be registered
// during static initialisation in whatever order that runs.
std::function<void()>& MessagesLoadedHandler() {
  static std::function<void()> handler;
  return handler;
}
std::function<void(char16_t*)>& ArgumentFilter() {
  static std::function<void(char16_t*)> filter;
  return filter;
}
}  // namespace

void LoadClilocAndStringTables() {
  // The old table is destroyed here, so a pointer taken earlier from GetClilocTable must not be
  // used after a reload.
  g_Table = std::make_unique<CClilocTable>();
  g_Table->LoadFile("cliloc.enu");
  const char* code = GetLanguageCode();
  // A message that the chosen language lacks keeps its English text, because the second file
  // replaces only the numbers it contains.
  if (std::strncmp(code, "enu", 3) != 0) {
    char name[16];
    std::snprintf(name, sizeof name, "cliloc.%s", code);
    g_Table->LoadFile(name);
  }
  for (const char* table : {"intro", "gt_0000", "gt_1010", "gt_2000", "gt_2310", "gt_2400",
                            "gt_5000", "gt_5400", "chat", "optnvlqf"})
    GetStringTable(table, code, nullptr, false, false, false);
  if (MessagesLoadedHandler()) MessagesLoadedHandler()();
}

void SetMessageArgumentFilter(std::function<void(char16_t* text)> filter) {
  ArgumentFilter() = std::move(filter);
}

void SetMessagesLoadedHandler(std::function<void()> handler) {
  MessagesLoadedHandler() = std::move(handler);
}

void GetClilocString(CWideString& result, int32_t number, int32_t, int mode) {
  // Stands in while no table is loaded, so the caller gets the usual error text, or an empty text
  // in mode 1.
  static const CClilocTable empty;
  const CClilocTable* table = g_Table ? g_Table.get() : &empty;
  table->GetString(result, number, mode == 1);
}

void FormatClilocText(CWideString& text, const CWideString* args, int32_t argCount,
                      int32_t number, bool keepHashArgs, bool filterArgs) {
  if (KeepsHashArgs(number)) keepHashArgs = true;
  if (number == 1072305) filterArgs = true;
  if (!args) argCount = 0;

  const std::u16string source = text.CStr() ? text.CStr() : u"";
  std::u16string out;
  auto fail = [&](const char* what, int32_t n) {
    char error[128];
    std::snprintf(error, sizeof error, "Error (TID): %s : %d : %d", what, n, number);
    AssignNarrowError(text, error);
  };

  for (size_t i = 0; i < source.size(); ++i) {
    const char16_t unit = source[i];
    // A tilde after a backslash is ordinary text. The backslash itself has already been copied and
    // stays in the output.
    if (unit != u'~' || (i > 0 && source[i - 1] == u'\\')) {
      out += unit;
      continue;
    }
    CWideString value;
    bool hasText = true;
    // The token names a message directly: "~#1044060~" is replaced by message 1044060.
    if (i + 1 < source.size() && source[i + 1] == u'#') {
      const int32_t n = DigitsAt(source, i + 2);
      if (!InMessageRange(n)) return fail("Token Out of Range", n);
      GetClilocString(value, n);
    } else {
      // Arguments count from 1, so "~1_NAME~" takes args[0]. With two arguments, token 3 ends the
      // call with the error text.
      const int32_t n = WideStrToInt(source.c_str() + i + 1);
      if (n < 1 || n > argCount) return fail("Token Out of Range", n);
      const CWideString& arg = args[n - 1];
      if (!arg.CStr()) {
        hasText = false;
      } else if (arg.CStr()[0] == u'#' && !keepHashArgs) {
        const int32_t m = WideStrToInt(arg.CStr() + 1);
        if (!InMessageRange(m)) return fail("Provided Token Out of Range", m);
        GetClilocString(value, m);
      } else {
        value.AssignWide(arg.CStr());
      }
      if (!hasText) return fail("Null Token", n);
    }
    std::u16string piece = value.CStr() ? value.CStr() : u"";
    if (filterArgs && !piece.empty() && ArgumentFilter()) ArgumentFilter()(piece.data());
    // Appending through c_str stops at the first null, so a filter may shorten the argument in
    // place by writing a terminator.
    out += piece.c_str();
    // The rest of the token, such as "_NAME", is skipped up to its closing tilde. Without a
    // closing tilde, the remainder of the message is dropped.
    const size_t close = source.find(u'~', i + 1);
    if (close == std::u16string::npos) break;
    i = close;
  }
  text.AssignWide(out.c_str());
}

void FormatClilocWithArgString(CWideString& text, const char16_t* argString, int32_t number,
                               bool keepHashArgs, bool filterArgs) {
  if (!argString || !*argString) return;
  // Each argument is a view into the argument string up to its tab.
  std::u16string_view pieces[kMaxArgs];
  int32_t count = 1;
  const char16_t* start = argString;
  // True while the last piece has not been ended by a tab. "a", tab, tab, "b" gives three
  // arguments with an empty middle one, while "a" and a final tab give one.
  bool open = true;
  for (const char16_t* p = argString; *p; ++p) {
    if (*p != u'\t') continue;
    pieces[count - 1] = std::u16string_view(start, static_cast<size_t>(p - start));
    open = false;
    // A final tab adds nothing; arguments past the 32nd have no slot.
    if (p[1] == 0 || count == kMaxArgs) break;
    ++count;
    start = p + 1;
    open = true;
  }
  if (open) pieces[count - 1] = std::u16string_view(start);
  std::vector<CWideString> args(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    // The view does not end in a null, which AssignWide needs, so the piece is copied first.
    const std::u16string piece(pieces[i]);
    args[static_cast<size_t>(i)].AssignWide(piece.c_str());
  }
  FormatClilocText(text, args.data(), count, number, keepHashArgs, filterArgs);
}

std::string GetClilocUtf8(int32_t number) {
  CWideString text;
  GetClilocString(text, number);
  const char16_t* wide = text.CStr();
  if (wide == nullptr) return {};
  const size_t units = std::char_traits<char16_t>::length(wide);
  // A single UTF-16 unit takes at most 3 bytes in UTF-8 and a surrogate pair 4, so this size holds
  // the text and its terminator.
  std::string out(units * 3 + 1, '\0');
  const size_t n = WideToUtf8(out.data(), wide, out.size());
  out.resize(n > 0 ? n - 1 : 0);
  return out;
}
