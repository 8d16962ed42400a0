// The generic gump: a server's layout text turned into an element tree,
// drawn page by page, driven by the mouse and the keyboard, answered with
// 0xB1.
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define VL_POISON(p, n) ((void)(p), (void)(n))
#define VL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include "core/cliloc.h"
#include "core/clock.h"
#include "core/hues.h"
#include "core/remap.h"
#include "core/report.h"
#include "core/wide_string.h"
#include "net/connection.h"
#include "net/packets.h"
#include "ui/draw.h"
#include "ui/frames.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/html_gump.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "ui/server_gumps.h"
#include "ui/unicode_font.h"
#include "ui/art_image.h"
#include "ui/cursor.h"
#include "ui/sprite.h"
#include "ui/world_link.h"

namespace {

// Blank, tab, line feed, vertical tab, form feed, carriage return: one
// comparison and one bit of a mask, small enough to inline at every read.
constexpr bool IsSpace(char c) {
  constexpr uint64_t kSpaces = (uint64_t{1} << ' ') | (uint64_t{0x1F} << '\t');
  const unsigned u = uint8_t(c);
  return u <= unsigned(' ') && ((kSpaces >> u) & 1) != 0;
}
static_assert(IsSpace(' ') && IsSpace('\t') && IsSpace('\n') && IsSpace('\v') && IsSpace('\f') &&
              IsSpace('\r') && !IsSpace('\b') && !IsSpace('\x0e') && !IsSpace('0') && !IsSpace('\0') &&
              !IsSpace('\xa0'));

// By value: std::clamp returns a reference, which can keep the bounds in
// memory where this runs for every number of a layout.
constexpr int64_t Clamp(int64_t v, int64_t low, int64_t high) {
  return v < low ? low : v > high ? high : v;
}

int32_t ClampPosition(int64_t v) {
  return int32_t(Clamp(v, -kGenericCoordinateLimit, kGenericCoordinateLimit));
}
int32_t ClampSize(int64_t v) { return int32_t(Clamp(v, 0, kGenericCoordinateLimit)); }

uint64_t LoadLittle64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// Reads optionally signed decimal numbers one after the other, as a scan
// with "%d %d ..." would, but saturating at the i32 range; once a value is
// missing or not a number, it and every later one read as 0. Every command
// reads several in a row, so the reader lives in registers: inlined, with
// a failure that moves it to the end of the text instead of setting a flag.
// A bounded reader stops at the end of its text; an unbounded one is given
// a text that is followed in memory by white space and a "}", which ends
// any number and fails any further one just as the end of the text would,
// so it never needs to look where the text ends.
template <bool kBounded>
class BasicNumberReader {
 public:
  explicit BasicNumberReader(std::string_view text)
      : p_(text.data()), end_(text.data() + text.size()) {}
  [[gnu::always_inline]] int32_t Next() {
    const char* p = p_;
    // Numbers are mostly one blank apart: that case looks at no other
    // white space and no sign.
    if (More(p, end_) && *p == ' ') ++p;
    const uint32_t digit = More(p, end_) ? uint32_t(uint8_t(*p) - '0') : 10;
    const Read read = digit <= 9 ? Digits(p, end_, digit, false) : NextAfter(p, end_);
    p_ = read.next;
    return read.value;
  }

 private:
  struct Read {
    int32_t value;
    const char* next;
  };
  // The number at `p`, past any white space and a sign.
  [[gnu::noinline]] static Read NextAfter(const char* p, const char* end) {
    while (More(p, end) && IsSpace(*p)) ++p;
    bool negative = false;
    if (More(p, end) && (*p == '-' || *p == '+')) negative = *p++ == '-';
    const uint32_t digit = More(p, end) ? uint32_t(uint8_t(*p) - '0') : 10;
    if (digit > 9) return {0, end};  // every later value reads as 0 too
    return Digits(p, end, digit, negative);
  }
  // The run of digits at `p`, whose first is `digit`. Summed without a
  // check per digit: nine digits always fit the i32 range, and a longer run
  // is read again by Wide.
  [[gnu::always_inline]] static Read Digits(const char* p, const char* end, uint32_t digit,
                                            bool negative) {
    const char* const digits = p;
    uint32_t value = digit;
    if constexpr (!kBounded) {
      // Nothing to check but the digits themselves: the first nine read at
      // fixed offsets from the first, with no pointer to step and no count
      // to compare, as most numbers end within them.
#pragma GCC unroll 8
      for (size_t i = 1; i < 9; ++i) {
        digit = uint32_t(uint8_t(p[i]) - '0');
        if (digit > 9) return {negative ? -int32_t(value) : int32_t(value), p + i};
        value = value * 10 + digit;
      }
      p += 8;
    }
    while (More(++p, end) && (digit = uint32_t(uint8_t(*p) - '0')) <= 9) value = value * 10 + digit;
    if (p - digits > 9) [[unlikely]]
      return {Wide(digits, p, negative), p};
    return {negative ? -int32_t(value) : int32_t(value), p};
  }
  // A run of digits summed held at 2^32, which already lies past either
  // end of the i32 range, then held at that range.
  [[gnu::noinline]] static int32_t Wide(const char* digits, const char* end, bool negative) {
    constexpr uint64_t kCap = uint64_t{1} << 32;
    uint64_t value = 0;
    for (const char* d = digits; d < end; ++d) value = std::min(value * 10 + uint64_t(*d - '0'), kCap);
    const uint64_t limit = uint64_t{std::numeric_limits<int32_t>::max()} + (negative ? 1 : 0);
    value = std::min(value, limit);
    return negative ? int32_t(-int64_t(value)) : int32_t(value);
  }
  static bool More(const char* p, const char* end) { return !kBounded || p < end; }

 public:
  // Where the next read starts.
  const char* Position() const { return p_; }

 private:
  const char* p_;
  const char* end_;
};

using NumberReader = BasicNumberReader<true>;
// Only for a command's rest as the layout scan hands it to `Parser::Run`.
using CommandNumberReader = BasicNumberReader<false>;

[[gnu::always_inline]] inline int32_t ReadNumber(std::string_view token) {
  return NumberReader(token).Next();
}

// The first `c` in a short word (npos when none): a plain loop, where a
// call to memchr would cost more than the few bytes it looks at.
size_t FindByte(std::string_view word, char c) {
  for (size_t i = 0; i < word.size(); ++i)
    if (word[i] == c) return i;
  return std::string_view::npos;
}

// The words of a text between single blanks, one at a time.
class BlankWords {
 public:
  explicit BlankWords(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}
  // False once no word is left.
  bool Next(std::string_view& word) {
    const char* p = p_;
    while (p < end_ && *p == ' ') ++p;
    if (p == end_) return false;
    const char* const start = p;
    do ++p;
    while (p < end_ && *p != ' ');
    word = std::string_view(start, size_t(p - start));
    p_ = p;
    return true;
  }

 private:
  const char* p_;
  const char* end_;
};

// The first `n` words of a command's rest (as Run has it) read as
// numbers, when they are plain: runs of digits one blank apart, the first
// at the start, the last followed by a blank or the end. For such words
// the scan of CommandNumberReader reads what splitting the words with
// BlankWords and reading each would, without the split; false for any
// other text, which then takes the word by word path. `next` is left just
// past the last word.
template <size_t n>
bool ReadPlainWords(std::string_view rest, int32_t* values, const char*& next) {
  const char* const end = rest.data() + rest.size();
  CommandNumberReader r(rest);
  for (size_t i = 0; i < n; ++i) {
    const char* at = r.Position();
    if (i > 0) {
      if (at == end || *at != ' ') return false;
      ++at;
    }
    if (at == end || uint32_t(uint8_t(*at) - '0') > 9) return false;
    values[i] = r.Next();
  }
  next = r.Position();
  return next == end || *next == ' ';
}

// The group elements by id, the first made for an id kept: open addressing
// in one array, grown when half full.
class GroupTable {
 public:
  CGenericGumpElement* Find(int32_t id) const {
    if (slots_.empty()) return nullptr;
    for (size_t i = Home(id);; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& s = slots_[i];
      if (!s.element) return nullptr;
      if (s.id == id) return s.element;
    }
  }
  // Keeps an element already there for the id; returns the one kept.
  CGenericGumpElement* Insert(int32_t id, CGenericGumpElement* element) {
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    for (size_t i = Home(id);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& s = slots_[i];
      if (s.element && s.id != id) continue;
      if (!s.element) {
        s = Slot{id, element};
        ++used_;
      }
      return s.element;
    }
  }

 private:
  struct Slot {
    int32_t id = 0;
    CGenericGumpElement* element = nullptr;
  };
  size_t Home(int32_t id) const {
    return size_t((uint32_t(id) * 0x9E3779B1u) >> 8) & (slots_.size() - 1);
  }
  void Grow() {
    std::vector<Slot> old(std::max<size_t>(slots_.size() * 2, 16));
    old.swap(slots_);
    used_ = 0;
    for (const Slot& s : old)
      if (s.element) Insert(s.id, s.element);
  }
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

std::u16string Cliloc(int32_t number) {
  CWideString s;
  GetClilocString(s, number);
  return s.CStr() ? std::u16string(s.CStr(), size_t(s.Length())) : std::u16string();
}

// The substitute of a static art id from the art table, with its hue.
void SubstituteArt(int32_t& art, int32_t* hue) {
  // Only tile ids that have a static-art id can have a substitute.
  if (!g_ArtDefRemap || art < 0 || art > 0xFFFF - 0x4000) return;
  const int32_t id = art + 0x4000;
  if (!g_ArtDefRemap->Contains(id)) return;
  const DefRemapEntry* entry = g_ArtDefRemap->FindEntry(id);
  art = g_ArtDefRemap->Lookup(id, 0) - 0x4000;
  if (hue && entry) *hue = entry->trailing;
}

const ArtRleImage* StaticArt(int32_t art) {
  if (art < 0 || art > 0xFFFF - 0x4000) return nullptr;
  return static_cast<const ArtRleImage*>(GetArtImage(art + 0x4000));
}

bool ValidHue(int32_t hue) { return hue >= 0 && hue < kHueCount; }

// The layout's commands, told apart by length first.
enum class Command : uint8_t {
  kUnknown,
  kButton,
  kButtonTileArt,
  kCheckbox,
  kCheckerTrans,
  kCroppedText,
  kEndGroup,
  kGroup,
  kGumpPic,
  kGumpPicTiled,
  kHtmlGump,
  kMasterGump,
  kNoClose,
  kNoDispose,
  kNoMove,
  kPage,
  kRadio,
  kResizePic,
  kText,
  kTextEntry,
  kTextEntryLimited,
  kTilePic,
  kTilePicHue,
  kToolTip,
  kXmfHtmlGump,
  kXmfHtmlGumpColor,
  kXmfHtmlTok,
};

// A keyword of up to 16 bytes as two little-endian words, unused bytes 0.
struct PackedWord {
  uint64_t low = 0, high = 0;
  constexpr bool operator==(const PackedWord&) const = default;
};

constexpr PackedWord Pack(std::string_view word) {
  PackedWord p;
  for (size_t i = 0; i < word.size() && i < 16; ++i)
    (i < 8 ? p.low : p.high) |= uint64_t(uint8_t(word[i])) << (8 * (i % 8));
  return p;
}

// Bit 7 of each byte of `v` that equals `c`; exact in the lowest set byte,
// which is all the callers look at.
constexpr uint64_t BytesEqual(uint64_t v, uint8_t c) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  const uint64_t x = v ^ (kOnes * c);
  return (x - kOnes) & ~x & (kOnes * 0x80);
}

// The number of bytes before the first blank of the 16 in `word` (16 when
// there is none).
size_t KeywordLength(const PackedWord& word) {
  if (const uint64_t m = BytesEqual(word.low, ' ')) return size_t(std::countr_zero(m)) / 8;
  if (const uint64_t m = BytesEqual(word.high, ' ')) return 8 + size_t(std::countr_zero(m)) / 8;
  return 16;
}

// Where a command that starts at `first` ends: where the scan goes on
// (past its "}", or the end of the layout), and the end of its text, cut
// after kGenericCommandChars and without the white space at its end; the
// length of its keyword, the bytes before its first blank, where any
// length past 16 (no keyword is that long) may stand for every longer
// one; and whether its text is followed in the layout by white space and
// its "}" (false when it was cut or the layout ended first).
struct CommandEnd {
  const char* next;
  const char* last;
  size_t keyword;
  bool closed;
};

// The end of the text before `close`, without the white space at its end.
const char* TrimEnd(const char* first, const char* close) {
  const char* last = first + std::min(size_t(close - first), kGenericCommandChars);
  while (last > first && IsSpace(last[-1])) --last;
  return last;
}

CommandEnd FindCommandEnd(const char* first, const char* end, const PackedWord& word) {
  const char* from = first;  // where no "}" has been looked for yet
  size_t keyword;
#if defined(__SSE2__)
  // Most commands are short: their first 32 bytes give both ends at once,
  // and the blanks found among them give the keyword's length as well.
  if (end - first >= 32) {
    const auto at = [](const char* p) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    const auto equal = [](__m128i v, char c) {
      return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
    };
    const __m128i a = at(first), b = at(first + 16);
    const uint32_t blanks = equal(a, ' ') | equal(b, ' ') << 16;
    keyword = size_t(std::countr_zero(uint64_t{blanks} | uint64_t{1} << 32));
    if (const uint32_t found = equal(a, '}') | equal(b, '}') << 16) {
      const uint32_t before = (found & (0 - found)) - 1;  // the bytes before the "}"
      // Past the last byte that is not a blank; white space other than a
      // blank is rare there, and the plain trim takes it off.
      const uint32_t text = ~blanks & before;
      const char* last = first + (text ? 32 - std::countl_zero(text) : 0);
      if (last > first && IsSpace(last[-1])) [[unlikely]]
        last = TrimEnd(first, last);
      return {first + std::countr_zero(found) + 1, last, keyword, true};
    }
    from = first + 32;
  } else {
    keyword = KeywordLength(word);
  }
#else
  keyword = KeywordLength(word);
#endif
  // No blank in the 16 bytes that KeywordLength sees: one more byte tells
  // a keyword of 16 from a longer word.
  if (keyword == 16 && end - first > 16 && first[16] != ' ') keyword = 17;
  const void* brace = std::memchr(from, '}', size_t(end - from));
  const char* const close = brace ? static_cast<const char*>(brace) : end;
  // A longer command is cut; the rest up to its "}" is skipped.
  return {close < end ? close + 1 : close, TrimEnd(first, close), keyword,
          close < end && size_t(close - first) <= kGenericCommandChars};
}

// The keywords, found by a multiplicative hash of their packed bytes that
// gives each its own slot of 64 (checked when this is compiled).
struct Keyword {
  std::string_view word;
  Command command;
};
constexpr Keyword kKeywords[] = {
    {"button", Command::kButton},
    {"buttontileart", Command::kButtonTileArt},
    {"checkbox", Command::kCheckbox},
    {"checkertrans", Command::kCheckerTrans},
    {"croppedtext", Command::kCroppedText},
    {"endgroup", Command::kEndGroup},
    {"group", Command::kGroup},
    {"gumppic", Command::kGumpPic},
    {"gumppictiled", Command::kGumpPicTiled},
    {"htmlgump", Command::kHtmlGump},
    {"mastergump", Command::kMasterGump},
    {"noclose", Command::kNoClose},
    {"nodispose", Command::kNoDispose},
    {"nomove", Command::kNoMove},
    {"page", Command::kPage},
    {"radio", Command::kRadio},
    {"resizepic", Command::kResizePic},
    {"text", Command::kText},
    {"textentry", Command::kTextEntry},
    {"textentrylimited", Command::kTextEntryLimited},
    {"tilepic", Command::kTilePic},
    {"tilepichue", Command::kTilePicHue},
    {"tooltip", Command::kToolTip},
    {"xmfhtmlgump", Command::kXmfHtmlGump},
    {"xmfhtmlgumpcolor", Command::kXmfHtmlGumpColor},
    {"xmfhtmltok", Command::kXmfHtmlTok},
};

constexpr size_t KeywordSlot(const PackedWord& w) {
  return size_t(((w.low ^ w.high) * 0x3B1287FFF52DDF5Dull) >> 58);
}

struct KeywordEntry {
  PackedWord word;
  Command command = Command::kUnknown;
};

struct KeywordTable {
  KeywordEntry slots[64];
  bool distinct = true;
};

constexpr KeywordTable MakeKeywordTable() {
  KeywordTable table;
  for (const Keyword& k : kKeywords) {
    KeywordEntry& e = table.slots[KeywordSlot(Pack(k.word))];
    if (e.command != Command::kUnknown) table.distinct = false;
    e = {Pack(k.word), k.command};
  }
  return table;
}
constexpr KeywordTable kKeywordTable = MakeKeywordTable();
static_assert(kKeywordTable.distinct, "two keywords share a slot: choose another multiplier");

// The masks that keep the first `length` bytes (up to 16) of a packed
// word, one pair per length: two loads where shifts by the length would
// take a dozen instructions per command.
constexpr PackedWord PrefixMask(size_t length) {
  PackedWord m;
  for (size_t i = 0; i < length && i < 16; ++i)
    (i < 8 ? m.low : m.high) |= uint64_t{0xFF} << (8 * (i % 8));
  return m;
}
struct PrefixMasks {
  PackedWord masks[17];
};
constexpr PrefixMasks MakePrefixMasks() {
  PrefixMasks t;
  for (size_t n = 0; n <= 16; ++n) t.masks[n] = PrefixMask(n);
  return t;
}
constexpr PrefixMasks kPrefixMasks = MakePrefixMasks();

// The command a keyword of `length` bytes names (its first `length` bytes
// in `word`), whatever the case of its letters. Every keyword is lower-case
// letters alone, and a byte ORed with 0x20 equals such a letter exactly
// when it is that letter in either case, so one OR folds the whole word;
// the zero bytes past the length make a shorter or longer word differ.
Command Classify(PackedWord word, size_t length) {
  if (length < 4 || length > 16) return Command::kUnknown;
  constexpr uint64_t kFold = 0x2020202020202020ull;
  const PackedWord& mask = kPrefixMasks.masks[length];
  const PackedWord w{(word.low | kFold) & mask.low, (word.high | kFold) & mask.high};
  const KeywordEntry& e = kKeywordTable.slots[KeywordSlot(w)];
  return e.word == w ? e.command : Command::kUnknown;
}

// How many numbers each command starts with, in the order of Command.
constexpr size_t kMostNumbers = 11;
constexpr uint8_t kNumberCount[] = {
    0,   // unknown
    7,   // button: x, y, up, down, type, parameter, id
    11,  // buttontileart: as button, then art, hue, x, y of the tile
    6,   // checkbox: x, y, off, on, state, id
    4,   // checkertrans: x, y, width, height
    6,   // croppedtext: x, y, width, height, hue, line
    0,   // endgroup
    1,   // group: id
    0,   // gumppic: read word by word
    5,   // gumppictiled: x, y, width, height, art
    7,   // htmlgump: x, y, width, height, line, background, scroll bar
    1,   // mastergump: id
    0,   // noclose
    0,   // nodispose
    0,   // nomove
    1,   // page
    6,   // radio: as checkbox
    5,   // resizepic: x, y, art, width, height
    4,   // text: x, y, hue, line
    7,   // textentry: x, y, width, height, hue, id, line
    8,   // textentrylimited: as textentry, then the limit
    0,   // tilepic: x, y and the art word, read by its case
    4,   // tilepichue: x, y, art, hue
    1,   // tooltip: number
    7,   // xmfhtmlgump: x, y, width, height, message, background, scroll bar
    8,   // xmfhtmlgumpcolor: as xmfhtmlgump, then the colour
    0,   // xmfhtmltok: read word by word
};
static_assert(std::size(kNumberCount) == size_t(Command::kXmfHtmlTok) + 1);
static_assert(std::ranges::max(kNumberCount) == kMostNumbers);

// The parser's state over one layout.
struct Parser {
  GenericLayout& out;
  std::span<const std::u16string> lines;
  CGenericGump* owner;
  int32_t page = 0;
  int32_t group = 0;
  CGenericGumpElement* last = nullptr;
  GroupTable groups;
  // The element of the current group, looked up when the group is named;
  // null when the group is unknown (or none is open).
  CGenericGumpElement* groupElement = nullptr;

  std::u16string_view Line(int32_t index) const {
    if (index < 0 || size_t(index) >= lines.size()) return {};
    return lines[size_t(index)];
  }

  // Sets an element's (empty) text to a line, left empty when there is no
  // such line. A copy of the whole string: cheaper than an assign from a
  // view, which must allow for the view lying inside the string itself.
  void CopyLine(std::u16string& text, int32_t index) const {
    if (index >= 0 && size_t(index) < lines.size()) text = lines[size_t(index)];
  }

  // The size of a line in the current font. Layouts name the same few
  // lines again and again, and neither the lines nor the font change
  // during a parse, so the last size of each line is kept in a small table
  // by line number (every line out of range is the same empty text).
  struct TextSize {
    int32_t line = std::numeric_limits<int32_t>::min();  // none yet
    int32_t width = 0, height = 0;
  };
  TextSize Measure(int32_t index) {
    if (index < 0 || size_t(index) >= lines.size()) index = -1;
    TextSize& slot = measured[uint32_t(index) % std::size(measured)];
    if (slot.line != index) {
      int32_t third = 0;
      slot.line = index;
      MeasureUnicodeText(Line(index), slot.width, slot.height, third);
    }
    return slot;
  }
  TextSize measured[32];

  // Links a new element under the current group; null when the group is
  // unknown or lies too deep.
  template <class T = CGenericGumpElement>
  T* Add(int32_t kind) {
    CGenericGumpElement* parent = nullptr;
    if (group != 0) {
      if (!groupElement) return nullptr;
      parent = groupElement;
    }
    const int32_t depth = parent ? parent->depth + 1 : 0;
    if (kind == kGenericGroup && depth >= kGenericMaxGroupDepth) return nullptr;
    // Every member has its initializer: no zeroing of the block first.
    std::unique_ptr<T> element(new T);
    T* e = element.get();
    e->parent = parent;
    e->page = page;
    e->groupPage = page;
    e->groupId = group;
    e->kind = kind;
    e->depth = depth;
    GenericElementList& list = parent ? parent->children : out.elements;
    // Groups mostly hold a handful of elements: room for eight at once
    // saves the growth steps.
    if (parent && list.capacity() == 0) list.reserve(8);
    list.push_back(std::move(element));
    last = e;
    return e;
  }

  static void Place(CGenericGumpElement& e, int32_t x, int32_t y, int64_t w, int64_t h) {
    e.x = ClampPosition(x);
    e.y = ClampPosition(y);
    e.width = ClampSize(w);
    e.height = ClampSize(h);
  }

  void AddText(int32_t kind, int32_t x, int32_t y, int64_t w, int64_t h, int32_t hue,
               int32_t line) {
    CGenericGumpElement* e = Add(kind);
    if (!e) return;
    CopyLine(e->text, line);
    e->art = hue;
    if (kind == kGenericText) {
      const TextSize size = Measure(line);
      w = int64_t{size.width} + 2;
      h = int64_t{size.height} + 2;
    } else {
      w += 2;
      h += 2;
    }
    Place(*e, x, y, w, h);
  }

  // Gump art drawn over a size the command gives.
  void AddSizedArt(int32_t kind, int32_t x, int32_t y, int32_t w, int32_t h, int32_t art) {
    if (CGenericGumpElement* e = Add(kind)) {
      e->art = art;
      Place(*e, x, y, w, h);
    }
  }

  // The size of a gump picture, kept in a small table by art id as the
  // text sizes are: a layout draws its few buttons and boxes again and
  // again, and no art changes during a parse.
  struct ArtSize {
    int64_t art = -1 - int64_t{std::numeric_limits<int32_t>::max()} - 1;  // none yet
    int32_t width = 0, height = 0;
  };
  ArtSize artSizes[32];

  void AddArtSized(CGenericGumpElement& e, int32_t x, int32_t y, int32_t art) {
    ArtSize& slot = artSizes[uint32_t(art) % std::size(artSizes)];
    if (slot.art != art) {
      slot.art = art;
      GetGumpSize(art, slot.width, slot.height);
    }
    Place(e, x, y, slot.width, slot.height);
  }

  void AddTile(int32_t x, int32_t y, int32_t art, int32_t hue, bool hueGiven) {
    CGenericGumpElement* e = Add(kGenericTilePic);
    if (!e) return;
    int32_t listedHue = hue;
    SubstituteArt(art, hueGiven ? nullptr : &listedHue);
    e->art = art;
    e->hue = hueGiven ? hue : listedHue;
    const ArtRleImage* image = StaticArt(art);
    Place(*e, x, y, image ? image->width : 0, image ? image->height : 0);
  }

  // x, y, width, height, text, background, scroll bar (and colour).
  void AddHtml(const int32_t* v, bool fromLine, bool withColour) {
    auto* e = Add<CGenericHtmlElement>(kGenericHtml);
    if (!e) return;
    Place(*e, v[0], v[1], v[2], v[3]);
    if (fromLine)
      CopyLine(e->text, v[4]);
    else
      e->text = Cliloc(v[4]);
    e->background = v[5];
    e->scrollbar = v[6];
    e->colour = withColour ? v[7] : 0;
  }

  // False ends the parse.
  bool HtmlToken(std::string_view rest) {
    const size_t at = rest.find('@');
    BlankWords words(rest.substr(0, at));
    int32_t v[8];
    for (int32_t& value : v) {
      std::string_view word;
      if (!words.Next(word)) return false;
      value = ReadNumber(word);
    }
    std::vector<std::u16string> arguments;
    if (at != std::string_view::npos) {
      std::string_view tail = rest.substr(at + 1);
      while (!tail.empty()) {
        const size_t next = tail.find('@');
        const std::string_view piece = tail.substr(0, next);
        if (!piece.empty()) arguments.emplace_back(piece.begin(), piece.end());
        if (next == std::string_view::npos) break;
        tail = tail.substr(next + 1);
      }
    }
    auto* e = Add<CGenericHtmlElement>(kGenericHtml);
    if (!e) return true;
    Place(*e, v[0], v[1], v[2], v[3]);
    e->background = v[4];
    e->scrollbar = v[5];
    e->colour = v[6];
    e->text = FormatLocalizedTemplate(Cliloc(v[7]), arguments);
    return true;
  }

  // `rest` as Run has it.
  void GumpPic(std::string_view rest) {
    // x, y and art; then the named values.
    int32_t first[3];
    const char* next;
    BlankWords words(rest);
    if (ReadPlainWords<3>(rest, first, next)) {
      words = BlankWords(rest.substr(size_t(next - rest.data())));
    } else {
      for (int32_t& value : first) {
        std::string_view word;
        if (!words.Next(word)) return;
        value = ReadNumber(word);
      }
    }
    int32_t hue = 0;
    bool virtue = false;
    for (std::string_view word; words.Next(word);) {
      const size_t eq = FindByte(word, '=');
      if (eq == std::string_view::npos) continue;
      const std::string_view name = word.substr(0, eq), value = word.substr(eq + 1);
      if (name == "hue") hue = ReadNumber(value);
      if (name == "class") {
        virtue = value.size() == 14;
        for (size_t k = 0; virtue && k < value.size(); ++k)
          virtue = std::tolower(static_cast<unsigned char>(value[k])) ==
                   "virtuegumpitem"[k];
      }
    }
    CGenericGumpElement* e =
        virtue ? Add<CVirtueGumpItem>(kGenericGumpPic) : Add(kGenericGumpPic);
    if (!e) return;
    e->art = first[2];
    e->hue = hue;
    e->gump = owner;
    AddArtSized(*e, first[0], first[1], e->art);
  }

  // `rest` is followed in memory by white space and a "}". False ends the
  // parse.
  bool Run(Command command, std::string_view rest) {
    // The command's numbers come first, all read by one loop: a reader
    // written out in every case would make the switch many times larger
    // than the few instructions each case needs. The loop itself is laid
    // out once for the most numbers any command has, each read storing to
    // a fixed slot, so a number costs no step of an index or a pointer.
    int32_t v[kMostNumbers];
    CommandNumberReader r(rest);
    const size_t count = kNumberCount[size_t(command)];
    static_assert(kMostNumbers == 11, "the unroll count below");
#pragma GCC unroll 11
    for (size_t i = 0; i < count; ++i) v[i] = r.Next();
    switch (command) {
      case Command::kUnknown:
        break;
      case Command::kPage:
        page = v[0];
        group = 0;
        groupElement = nullptr;
        break;
      case Command::kNoDispose:
        out.disposable = 0;
        break;
      case Command::kNoMove:
        out.movable = 0;
        break;
      case Command::kNoClose:
        out.closable = 0;
        break;
      case Command::kGroup: {
        const int32_t id = v[0];
        CGenericGumpElement* e = Add(kGenericGroup);
        if (e) e->groupId = id;
        group = id;
        groupElement = e ? groups.Insert(id, e) : groups.Find(id);
        break;
      }
      case Command::kEndGroup:
        group = 0;
        groupElement = nullptr;
        break;
      case Command::kGumpPic:
        GumpPic(rest);
        break;
      case Command::kTilePic: {
        // The art word is the third: past the two numbers when they are
        // plain words, else found by splitting the words from the start.
        BlankWords words(rest);
        std::string_view token;
        const char* next;
        const bool skip = ReadPlainWords<2>(rest, v, next);
        if (skip) {
          words = BlankWords(rest.substr(size_t(next - rest.data())));
        } else {
          CommandNumberReader r(rest);
          v[0] = r.Next();
          v[1] = r.Next();
        }
        for (int i = skip ? 2 : 0; i < 3; ++i)
          if (!words.Next(token)) {
            token = {};
            break;
          }
        token = token.substr(0, kGenericTokenChars);
        const size_t comma = FindByte(token, ',');
        const int32_t art = ReadNumber(token.substr(0, comma));
        const bool hued = comma != std::string_view::npos;
        AddTile(v[0], v[1], art, hued ? ReadNumber(token.substr(comma + 1)) : 0, hued);
        break;
      }
      case Command::kTilePicHue:
        AddTile(v[0], v[1], v[2], v[3], true);
        break;
      case Command::kText:
        AddText(kGenericText, v[0], v[1], 0, 0, v[2], v[3]);
        break;
      case Command::kCroppedText:
        AddText(kGenericCroppedText, v[0], v[1], v[2], v[3], v[4], v[5]);
        break;
      case Command::kTextEntry:
      case Command::kTextEntryLimited: {
        const int32_t limit = command == Command::kTextEntry ? 1024 : std::max(0, v[7]);
        CGenericGumpElement* previous = last;
        AddText(kGenericTextEntry, v[0], v[1], v[2], v[3], v[4], v[6]);
        if (last != previous && last) {
          last->replyId = v[5];
          last->parameter = limit;
          if (!out.firstEntry) out.firstEntry = last;
        }
        break;
      }
      case Command::kRadio:
      case Command::kCheckbox: {
        CGenericGumpElement* e = Add(command == Command::kRadio ? kGenericRadio : kGenericCheckbox);
        if (!e) break;
        e->art = v[2];
        e->secondArt = v[3];
        e->parameter = v[4];
        e->state = v[4];
        e->replyId = v[5];
        AddArtSized(*e, v[0], v[1], v[2]);
        break;
      }
      case Command::kButton:
      case Command::kButtonTileArt: {
        const bool tile = command == Command::kButtonTileArt;
        CGenericGumpElement* e = Add(tile ? kGenericButtonTileArt : kGenericButton);
        if (!e) break;
        e->art = v[2];
        e->secondArt = v[3];
        e->buttonFlags = (v[4] != 0 ? 1 : 0) | (v[5] != 0 ? 2 : 0);
        e->parameter = v[5];
        e->replyId = v[6];
        if (tile) {
          e->tileArt = v[7];
          e->tileHue = v[8];
          e->tileX = ClampPosition(v[9]);
          e->tileY = ClampPosition(v[10]);
        }
        AddArtSized(*e, v[0], v[1], v[2]);
        break;
      }
      case Command::kResizePic:
        AddSizedArt(kGenericResizePic, v[0], v[1], v[3], v[4], v[2]);
        break;
      case Command::kHtmlGump:
        AddHtml(v, true, false);
        break;
      case Command::kXmfHtmlGump:
        AddHtml(v, false, false);
        break;
      case Command::kXmfHtmlGumpColor:
        AddHtml(v, false, true);
        break;
      case Command::kXmfHtmlTok:
        return HtmlToken(rest);
      case Command::kCheckerTrans:
        if (CGenericGumpElement* e = Add(kGenericCheckerTrans)) Place(*e, v[0], v[1], v[2], v[3]);
        break;
      case Command::kGumpPicTiled:
        AddSizedArt(kGenericTiledGumpPic, v[0], v[1], v[2], v[3], v[4]);
        break;
      case Command::kToolTip:
        if (last) last->tooltip = v[0];
        break;
      case Command::kMasterGump:
        out.masterId = uint32_t(v[0]);
        break;
      default:
        // Classify gives nothing else: no range check before the jump.
        __builtin_unreachable();
    }
    return true;
  }
};

// ---- drawing helpers ------------------------------------------------------------------

// The part of an element's rectangle inside the image.
struct Visible {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
};

Visible VisiblePart(const CGenericGumpElement& e, const GumpImage& image) {
  Visible v;
  v.left = std::max(e.x, 0);
  v.top = std::max(e.y, 0);
  v.right = int32_t(std::min<int64_t>(int64_t{e.x} + e.width, image.width));
  v.bottom = int32_t(std::min<int64_t>(int64_t{e.y} + e.height, image.height));
  return v;
}

uint16_t ScreenPixel(uint16_t p) { return IsUse565() ? ConvertTo565(p) : p; }

// Copies the non-zero pixels of a buffer covering `v` into the image.
void CopyTransparent(const std::vector<uint16_t>& buffer, const Visible& v, GumpImage& image) {
  const int32_t w = v.Width();
  for (int32_t row = 0; row < v.Height(); ++row) {
    const uint16_t* s = buffer.data() + size_t(row) * size_t(w);
    uint16_t* d = image.Row(v.top + row) + v.left;
    for (int32_t c = 0; c < w; ++c)
      if (s[c]) d[c] = ScreenPixel(s[c]);
  }
}

// Draws static art into a zeroed buffer covering `v`, the art's corner at
// (ax, ay) in image coordinates.
void DrawTileArt(int32_t art, int32_t hue, bool hueAboveMeansOne, std::vector<uint16_t>& buffer,
                 const Visible& v, int32_t ax, int32_t ay, const GumpRect* clip) {
  // One pass through the table: the listed hue belongs to the id the
  // element names, not to its substitute (a button's tile keeps the id the
  // server sent; a tile picture already holds its substitute).
  int32_t listed = 0;
  SubstituteArt(art, &listed);
  if (listed != 0) hue = listed;
  const ArtRleImage* image = StaticArt(art);
  if (!image) return;
  int32_t entry = -1;
  if (hueAboveMeansOne && hue > 60000) entry = 1;
  else if (hue != 0 && ValidHue(hue)) entry = hue - 1;
  SetBlitTarget(buffer.data(), v.Width(), v.Height());
  SpanOp op = SpanCopy;
  if (entry >= 0) {
    CurrentHueIndex = entry;
    op = SpanHueByRed;
  }
  if (clip)
    BlitRleImageClipped(op, image, *clip, ax - v.left, ay - v.top);
  else
    BlitRleImage(op, image, ax - v.left, ay - v.top);
}

void DrawTextElement(const CGenericGumpElement& e, std::u16string_view text, GumpImage& image) {
  const Visible v = VisiblePart(e, image);
  if (v.Empty()) return;
  std::vector<uint16_t> buffer(size_t(v.Width()) * size_t(v.Height()), 0);
  const int32_t hue = ValidHue(e.art) ? e.art : 0;
  const uint16_t colour = HueTable[hue].colours[30];
  const GumpRect clip{0, 0, v.Width(), v.Height()};
  const int32_t tx = 1 + e.x - v.left, ty = 1 + e.y - v.top;
  if (e.kind == kGenericCroppedText && MeasureUnicodeString(text) > e.width) {
    const std::u16string_view dots = u"...";
    const int32_t dotsWidth = MeasureUnicodeString(dots);
    size_t keep = 0;
    while (keep < text.size() &&
           MeasureUnicodeStringPrefix(int32_t(keep + 1), text) + dotsWidth < e.width)
      ++keep;
    std::u16string cut(text.substr(0, keep));
    cut += dots;
    DrawUnicodeText(buffer.data(), v.Width(), cut, tx, ty, colour, clip);
  } else {
    DrawWrappedUnicodeText(buffer.data(), std::max(e.width, 1), v.Width(), text, tx, ty, colour,
                           clip, false);
  }
  DrawTextOutline(buffer.data(), v.Width(), v.Height(), 1);
  if (!e.boxed) {
    CopyTransparent(buffer, v, image);
    return;
  }
  const uint16_t border = ScreenPixel(0x7FC0);
  const uint16_t half = PixelFormatConstants.halfMask;
  for (int32_t row = v.top; row < v.bottom; ++row) {
    uint16_t* d = image.Row(row);
    const uint16_t* s = buffer.data() + size_t(row - v.top) * size_t(v.Width());
    for (int32_t c = v.left; c < v.right; ++c) {
      const bool edge = row == e.y || c == e.x || int64_t{row} == int64_t{e.y} + e.height - 1 ||
                        int64_t{c} == int64_t{e.x} + e.width - 1;
      if (edge)
        d[c] = border;
      else if (s[c - v.left])
        d[c] = ScreenPixel(s[c - v.left]);
      else
        d[c] = uint16_t((d[c] & half) >> 1);
    }
  }
}

// A rectangle drawn with art repeating from (x, y), started at the last
// repeat before the image so that off-image repeats cost nothing.
void TiledInImage(const CGenericGumpElement& e, GumpImage& image) {
  int32_t aw = 0, ah = 0;
  GetGumpSize(e.art, aw, ah);
  if (aw <= 0 || ah <= 0) return;
  int64_t x = e.x, y = e.y, w = e.width, h = e.height;
  if (x < 0) {
    const int64_t skip = (-x / aw) * aw;
    x += skip;
    w -= skip;
  }
  if (y < 0) {
    const int64_t skip = (-y / ah) * ah;
    y += skip;
    h -= skip;
  }
  w = std::min<int64_t>(w, int64_t{image.width} - x);
  h = std::min<int64_t>(h, int64_t{image.height} - y);
  if (w <= 0 || h <= 0) return;
  TileGumpRect(int32_t(x), int32_t(y), int32_t(w), int32_t(h), e.art, image, 0);
}

// The nine-piece frame, its rectangle first trimmed to the image plus the
// largest piece so that edges beyond the image are never walked.
void FrameInImage(const CGenericGumpElement& e, GumpImage& image) {
  int32_t margin = 0;
  for (int32_t i = 0; i < 9; ++i) {
    // A piece whose id would pass the int range has no art.
    const int64_t piece = int64_t{e.art} + i;
    if (piece > INT32_MAX) break;
    int32_t w = 0, h = 0;
    GetGumpSize(int32_t(piece), w, h);
    margin = std::max({margin, w, h});
  }
  const int64_t left = std::max<int64_t>(e.x, -int64_t{margin});
  const int64_t top = std::max<int64_t>(e.y, -int64_t{margin});
  const int64_t right = std::min<int64_t>(int64_t{e.x} + e.width, int64_t{image.width} + margin);
  const int64_t bottom =
      std::min<int64_t>(int64_t{e.y} + e.height, int64_t{image.height} + margin);
  if (right <= left || bottom <= top) return;
  DrawNineSliceBox(int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top),
                   e.art, image, 1);
}

}  // namespace

// ---- templates ----------------------------------------------------------------------

std::u16string FormatLocalizedTemplate(std::u16string_view templ,
                                       std::span<const std::u16string> arguments) {
  std::u16string out;
  auto argument = [&](size_t index) -> std::u16string {
    if (index >= arguments.size()) return {};
    const std::u16string& a = arguments[index];
    if (a.size() >= 2 && a[0] == u'#') {
      std::string digits;
      for (size_t i = 1; i < a.size(); ++i)
        digits += a[i] < 0x80 ? char(a[i]) : '?';
      return Cliloc(ReadNumber(digits));
    }
    return a;
  };
  size_t i = 0;
  while (i < templ.size()) {
    const char16_t c = templ[i];
    if (c != u'~') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 >= templ.size()) {
      out += c;  // a "~" at the end stays as text
      break;
    }
    const char16_t d = templ[i + 1];
    std::u16string value;
    if (d >= u'0' && d <= u'9') value = argument(d == u'0' ? 0 : size_t(d - u'1'));
    const size_t close = templ.find(u'~', i + 2);
    out += value;
    if (close == std::u16string_view::npos) {
      out += templ.substr(i + 1);
      break;
    }
    i = close + 1;
  }
  return out;
}

// ---- elements -------------------------------------------------------------------------

namespace {

// Every element kind fits one block size; a larger kind goes to the heap.
// Rounded to the elements' own alignment only: the heap aligns every
// block further anyway, and a block 8 bytes larger would take 16 more.
constexpr size_t kElementAlign = std::max({alignof(CGenericGumpElement),
                                           alignof(CGenericHtmlElement), alignof(CVirtueGumpItem)});
constexpr size_t kElementBlock =
    (std::max({sizeof(CGenericGumpElement), sizeof(CGenericHtmlElement),
               sizeof(CVirtueGumpItem)}) +
     kElementAlign - 1) / kElementAlign * kElementAlign;
static_assert(kElementAlign <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
// About a megabyte kept at most: a layout larger than that frees the rest.
constexpr uint32_t kElementCacheBlocks = 4096;

static_assert(std::has_single_bit(kElementCacheBlocks));

// Trivially destructible, so an element deleted while the thread ends
// still finds it; `closed` sends such late blocks straight to the heap.
// The kept blocks' addresses sit in a ring of their own, not in the
// blocks: taking one reads the ring, not a block that left the cache long
// ago, and the blocks come back in the order they were given, which for a
// layout freed in the order it was made is its address order again.
struct ElementCache {
  void** ring = nullptr;  // kElementCacheBlocks entries once a block is kept
  // How many blocks were ever taken and put: their low bits index the ring
  // (2^32 is a multiple of its size, so they may wrap) and their unsigned
  // difference is the number kept, so a take or a put writes one alone.
  uint32_t head = 0;
  uint32_t tail = 0;
  // How many blocks the ring may hold: 0 until it is made and once the
  // thread's cache is closed, so that a free checks one bound on its way
  // to the ring and everything else takes the slow path.
  uint32_t limit = 0;
  bool closed = false;

  uint32_t Count() const { return tail - head; }
  void* Take() {
    if (head == tail) return nullptr;
    void* b = ring[head++ & (kElementCacheBlocks - 1)];
    VL_UNPOISON(b, kElementBlock);
    return b;
  }
  // Only while Count() < limit.
  void Put(void* block) {
    ring[tail++ & (kElementCacheBlocks - 1)] = block;
    VL_POISON(block, kElementBlock);
  }
  // False when the ring is full, cannot be made or the cache is closed.
  bool Keep(void* block) {
    if (closed) return false;
    if (!ring) {
      ring = static_cast<void**>(::operator new(kElementCacheBlocks * sizeof(void*), std::nothrow));
      if (!ring) return false;
      limit = kElementCacheBlocks;
    }
    if (Count() >= limit) return false;
    Put(block);
    return true;
  }
  void Release() {
    while (void* b = Take()) ::operator delete(b, kElementBlock);
    ::operator delete(ring);
    ring = nullptr;
    head = tail = 0;
    limit = 0;
  }
};
thread_local ElementCache t_ElementCache;

struct ElementCacheCloser {
  ~ElementCacheCloser() {
    t_ElementCache.Release();
    t_ElementCache.closed = true;
  }
};
thread_local ElementCacheCloser t_ElementCacheCloser;

// A free that the ring cannot take at once: the first of a thread (which
// makes the ring and registers its closer, also on a thread that only
// frees), one past a full ring, or one after the thread's cache closed.
[[gnu::noinline]] void KeepOrFree(void* block) {
  ElementCache& cache = t_ElementCache;
  if (!cache.ring && !cache.closed) (void)&t_ElementCacheCloser;
  if (!cache.Keep(block)) ::operator delete(block, kElementBlock);
}

}  // namespace

void* CGenericGumpElement::operator new(size_t size) {
  if (size > kElementBlock) return ::operator new(size);
  if (void* b = t_ElementCache.Take()) return b;
  return ::operator new(kElementBlock);
}

void CGenericGumpElement::operator delete(void* block, size_t size) {
  if (!block) return;
  if (size > kElementBlock) return ::operator delete(block, size);
  ElementCache& cache = t_ElementCache;
  if (cache.Count() < cache.limit) [[likely]]
    return cache.Put(block);
  KeepOrFree(block);
}

void* AllocateGenericElementBlock(size_t bytes) { return CGenericGumpElement::operator new(bytes); }
void FreeGenericElementBlock(void* block, size_t bytes) {
  CGenericGumpElement::operator delete(block, bytes);
}

void ReleaseGenericElementCache() { t_ElementCache.Release(); }

CGenericGumpElement::~CGenericGumpElement() = default;

bool CGenericGumpElement::Contains(int32_t px, int32_t py) const {
  return px >= x && py >= y && int64_t{px} < int64_t{x} + width &&
         int64_t{py} < int64_t{y} + height;
}

CGenericGumpElement* CGenericGumpElement::FindById(int32_t id) {
  for (const auto& c : children) {
    if (c->groupId == id) return c.get();
    if (CGenericGumpElement* found = c->FindById(id)) return found;
  }
  return nullptr;
}

CGenericGumpElement* CGenericGumpElement::HitTest(int32_t px, int32_t py) {
  CGenericGumpElement* hit = nullptr;
  for (const auto& c : children)
    if (c->page == 0 || c->page == groupPage)
      if (CGenericGumpElement* h = c->HitTest(px, py)) hit = h;
  if (hit) return hit;
  if (kind != kGenericGroup && Contains(px, py)) return this;
  return nullptr;
}

void CGenericGumpElement::Hover(int32_t px, int32_t py) {
  const bool away = px == -1 && py == -1;
  const bool wasAway = lastHoverX == -1 && lastHoverY == -1;
  if (!away && wasAway) OnMouseEnter(px, py);
  if (away && !wasAway) OnMouseLeave();
  lastHoverX = px;
  lastHoverY = py;
}

int32_t CGenericGumpElement::Press(int32_t, int32_t, CGenericGump& g) {
  switch (kind) {
    case kGenericButton:
    case kGenericButtonTileArt:
      state = 1;
      g.pressedElement = this;
      g.Render();
      break;
    case kGenericCheckbox:
    case kGenericRadio:
      g.pressedElement = this;
      break;
    case kGenericTextEntry:
      ReleaseFocus();
      SetFocusGump(&g);
      state = 1;
      g.activeEntry = this;
      g.Render();
      break;
    default:
      break;
  }
  return 1;
}

int32_t CGenericGumpElement::Release(int32_t px, int32_t py, CGenericGump& g) {
  g.pressedElement = nullptr;
  const bool inside = Contains(px, py);
  switch (kind) {
    case kGenericButton:
    case kGenericButtonTileArt:
      if (inside && (buttonFlags & 1)) {
        g.SendReply(replyId);
        delete &g;
        return 0;
      }
      if (inside && (buttonFlags & 2)) (parent ? parent->groupPage : g.currentPage) = parameter;
      state = 0;
      g.Render();
      break;
    case kGenericCheckbox:
      if (inside) {
        state = state ? 0 : 1;
        g.Render();
      }
      break;
    case kGenericRadio:
      if (inside) {
        if (state != 1) {
          for (const auto& s : parent ? parent->children : g.elements)
            if (s->kind == kGenericRadio) s->state = 0;
          state = 1;
        }
        g.Render();
      }
      break;
    default:
      break;
  }
  return 1;
}

void CGenericGumpElement::Draw(CGenericGump&, GumpImage& image) {
  switch (kind) {
    case kGenericGumpPic:
    case kGenericButton:
    case kGenericCheckbox:
    case kGenericRadio:
    case kGenericButtonTileArt: {
      const int32_t shown = state == 1 ? secondArt : art;
      SpanOp op = SpanCopyTransparent;
      if (hue != 0 && ValidHue(hue)) {
        CurrentHueIndex = hue;
        op = SpanHueGump;
      }
      DrawGump(op, shown, x, y, image.pixels.data(), image.width, image.height);
      if (kind == kGenericButtonTileArt) {
        const Visible v = VisiblePart(*this, image);
        if (v.Empty()) break;
        std::vector<uint16_t> buffer(size_t(v.Width()) * size_t(v.Height()), 0);
        const GumpRect clip{x - v.left, y - v.top, int32_t(std::min<int64_t>(int64_t{x} + width, v.right) - v.left),
                            int32_t(std::min<int64_t>(int64_t{y} + height, v.bottom) - v.top)};
        const GumpRect bounded{std::max(clip.left, 0), std::max(clip.top, 0), clip.right,
                               clip.bottom};
        DrawTileArt(tileArt, tileHue, true, buffer, v, ClampPosition(int64_t{x} + tileX),
                    ClampPosition(int64_t{y} + tileY), &bounded);
        CopyTransparent(buffer, v, image);
      }
      break;
    }
    case kGenericTilePic: {
      const Visible v = VisiblePart(*this, image);
      if (v.Empty()) break;
      std::vector<uint16_t> buffer(size_t(v.Width()) * size_t(v.Height()), 0);
      DrawTileArt(art, hue, false, buffer, v, x, y, nullptr);
      CopyTransparent(buffer, v, image);
      break;
    }
    case kGenericResizePic:
      FrameInImage(*this, image);
      break;
    case kGenericTiledGumpPic:
      TiledInImage(*this, image);
      break;
    case kGenericText:
    case kGenericCroppedText:
      DrawTextElement(*this, text, image);
      break;
    case kGenericTextEntry:
      if (state == 1) {
        if (text.size() > size_t(std::max(parameter, 0))) text.resize(size_t(parameter));
        DrawTextElement(*this, text + u"_", image);
      } else {
        DrawTextElement(*this, text, image);
      }
      break;
    case kGenericCheckerTrans: {
      const Visible v = VisiblePart(*this, image);
      for (int32_t row = v.top; row < v.bottom; ++row) {
        uint16_t* d = image.Row(row);
        for (int32_t c = v.left; c < v.right; ++c)
          if (((int64_t{row} - y) + (int64_t{c} - x)) % 2 == 0) d[c] = 0;
      }
      break;
    }
    default:
      break;
  }
}

CGenericHtmlElement::~CGenericHtmlElement() {
  if (view && IsValidObject(view)) delete view;
}

CGenericGumpElement* CGenericHtmlElement::HitTest(int32_t px, int32_t py) {
  if (!Contains(px, py) || !view || !IsValidObject(view)) return nullptr;
  return view->HitTest(px - x, py - y) ? this : nullptr;
}

// ---- the virtue item ------------------------------------------------------------------

namespace {
struct VirtueRow {
  int32_t art, hue1, hue2, hue3;
};
constexpr VirtueRow kVirtues[] = {
    {108, 1153, 2403, 2405}, {110, 1546, 1551, 42},  {105, 2212, 2215, 52},
    {111, 2405, 2301, 1152}, {112, 234, 2117, 32},   {107, 17, 617, 317},
    {109, 2209, 2211, 66},   {106, 1347, 1351, 97},
};
}  // namespace

void CVirtueGumpItem::OnMouseEnter(int32_t, int32_t) {
  if (!gump || !IsValidObject(gump)) return;
  std::u16string textShown = u"INVALID";
  for (size_t row = 0; row < std::size(kVirtues); ++row) {
    const VirtueRow& v = kVirtues[row];
    if (v.art != art) continue;
    int32_t number = 1051000 + int32_t(row);
    if (hue == v.hue1) number += 8;
    if (hue == v.hue2) number += 16;
    if (hue == v.hue3) number += 24;
    textShown.assign(1, u' ');
    textShown.append(Cliloc(number));
    break;
  }
  if (!description) description = gump->AddCenteredText();
  int32_t w = 0, h = 0, third = 0;
  MeasureUnicodeText(textShown, w, h, third);
  description->text = textShown;
  description->x = 155 - (w + 8) / 2;
  description->y = 165 - (h + 4) / 2;
  description->width = ClampSize(int64_t{w} + 8);
  description->height = ClampSize(int64_t{h} + 4);
  description->art = hue;
  gump->Render();
}

void CVirtueGumpItem::OnMouseLeave() {
  if (!description || !gump || !IsValidObject(gump)) return;
  description->text.clear();
  description->width = description->height = 0;
  gump->Render();
}

int32_t CVirtueGumpItem::Press(int32_t, int32_t, CGenericGump&) {
  const uint32_t now = ClockNow();
  if (TickDiff(now, lastClick) > GetDoubleClickTime()) {
    lastClick = now;
    return 0;
  }
  lastClick = 0;
  PacketBuffer p;
  BeginPacket(p, 0xB1);
  const GumpWorldLink* link = GetGumpWorldLink();
  WriteUInt32BE(p, link ? link->PlayerSerial() : 0);
  WriteUInt32BE(p, 461);
  WriteUInt32BE(p, uint32_t(art));
  SendToMainConnection(p);
  return 0;
}

// ---- the gump -------------------------------------------------------------------------

GenericLayout CGenericGump::ParseLayout(std::span<const uint8_t> bytes,
                                        std::span<const std::u16string> lines,
                                        CGenericGump* owner) {
  GenericLayout out;
  const char* const start = reinterpret_cast<const char*>(bytes.data());
  const void* nul = bytes.empty() ? nullptr : std::memchr(start, 0, bytes.size());
  const char* const end = nul ? static_cast<const char*>(nul) : start + bytes.size();
  // Room for about one element per 32 bytes (a large layout's commands
  // run shorter than that) saves most of the list's growth steps.
  out.elements.reserve(std::min<size_t>(size_t(end - start) / 32, 4096));
  Parser parser{out, lines, owner, 0, 0, nullptr, {}, nullptr, {}, {}};
  // The commands are read in place, with no copy.
  const char* p = start;
  while (p < end) {
    // Commands mostly follow each other without a gap.
    const char* open = *p == '{' ? p : static_cast<const char*>(std::memchr(p, '{', size_t(end - p)));
    if (!open) break;
    p = open + 1;
    // Mostly one blank before the keyword: passed without the test of
    // every kind of white space.
    if (p < end && *p == ' ') ++p;
    while (p < end && IsSpace(*p)) ++p;
    const char* const first = p;
    // The first 16 bytes hold every keyword; what lies past the command in
    // them is cut off by its length.
    PackedWord word;
    if (end - first >= 16) {
      word = {LoadLittle64(first), LoadLittle64(first + 8)};
    } else {
      char tail[16] = {};
      std::memcpy(tail, first, size_t(end - first));
      word = {LoadLittle64(tail), LoadLittle64(tail + 8)};
    }
    const auto [next, last, keyword, closed] = FindCommandEnd(first, end, word);
    p = next;
    const size_t length = std::min(keyword, size_t(last - first));
    const char* k = first + length;
    if (k < last) ++k;  // the one blank after the keyword
    std::string_view rest(k, size_t(last - k));
    // The rest goes on to white space and the "}", unless the command was
    // cut or the layout ended first: then a copy ends with a "}".
    char copy[kGenericCommandChars + 1];
    if (!closed) {
      std::memcpy(copy, rest.data(), rest.size());
      copy[rest.size()] = '}';
      rest = std::string_view(copy, rest.size());
    }
    if (!parser.Run(Classify(word, length), rest)) break;
  }
  return out;
}

CGenericGump::CGenericGump(int32_t gx, int32_t gy, std::string_view text,
                           std::span<const std::u16string> textLines, uint32_t s, uint32_t id)
    : layout(text.substr(0, std::min(text.find('\0'), text.size()))),
      lines(textLines.begin(), textLines.end()),
      serial(s),
      gumpId(id) {
  debugName = "generic gump";
  x = ClampPosition(gx);
  y = ClampPosition(gy);
  GenericLayout parsed = ParseLayout(
      {reinterpret_cast<const uint8_t*>(layout.data()), layout.size()}, lines, this);
  elements = std::move(parsed.elements);
  movable = parsed.movable;
  disposable = parsed.disposable;
  closable = parsed.closable;
  // The HTML views are child gumps.
  struct MakeViews {
    CGenericGump* self;
    void operator()(GenericElementList& list) {
      for (auto& e : list) {
        (*this)(e->children);
        if (!e->IsHtmlElement()) continue;
        auto* html = static_cast<CGenericHtmlElement*>(e.get());
        uint32_t flags = html->background ? 0x2002 : 0x2082;
        if (!html->scrollbar) flags |= 0x0004;
        const int32_t colour = html->colour != 0                         ? html->colour
                               : (html->scrollbar && !html->background) ? 0x7BDE
                                                                        : 1;
        html->view = new CHtmlGump(self, 0, flags, 0, true);
        html->view->SetRect(html->x, html->y, std::max(html->width, 1),
                            std::max(html->height, 1));
        html->view->SetText(html->text, colour);
      }
    }
  };
  MakeViews{this}(elements);
  if (parsed.masterId >= 0) SetMasterGumpId(gumpId, uint32_t(parsed.masterId));
  RememberedGumpPosition remembered;
  GetRememberedGumpPosition(remembered, gumpId);
  if (remembered.x != -1) {
    x = remembered.x;
    y = remembered.y;
  }
  if (parsed.firstEntry) {
    ReleaseFocus();
    SetFocusGump(this);
    parsed.firstEntry->state = 1;
    activeEntry = parsed.firstEntry;
  }
  Render();
  Link(nullptr);
}

CGenericGump::~CGenericGump() {
  pressedElement = nullptr;
  activeEntry = nullptr;
  elements.clear();
}

CGenericGumpElement* CGenericGump::AddCenteredText() {
  auto e = std::make_unique<CGenericGumpElement>();
  e->kind = kGenericText;
  e->boxed = 1;
  elements.push_back(std::move(e));
  return elements.back().get();
}

void CGenericGump::ShowHtml(const GenericElementList& list, int32_t shownPage, bool shown) {
  for (const auto& e : list) {
    const bool on = shown && (e->page == 0 || e->page == shownPage);
    if (e->IsHtmlElement()) {
      auto* html = static_cast<CGenericHtmlElement*>(e.get());
      if (html->view && IsValidObject(html->view)) html->view->visible = on ? 1 : 0;
    }
    ShowHtml(e->children, e->groupPage, on);
  }
}

void CGenericGump::RenderList(const GenericElementList& list, int32_t shownPage, GumpImage& image) {
  for (size_t i = 0; i < list.size(); ++i) {
    CGenericGumpElement& e = *list[i];
    if (e.page != 0 && e.page != shownPage) continue;
    if (e.kind != kGenericGroup && !e.IsHtmlElement()) e.Draw(*this, image);
    RenderList(e.children, e.groupPage, image);
  }
}

void CGenericGump::Render() {
  // The image covers every drawn element on the shown pages: found first,
  // so the image is made once.
  int64_t right = 1, bottom = 1;
  struct Bounds {
    int64_t& right;
    int64_t& bottom;
    void operator()(const GenericElementList& list, int32_t shownPage) {
      for (const auto& e : list) {
        if (e->page != 0 && e->page != shownPage) continue;
        if (e->kind != kGenericGroup && !e->IsHtmlElement()) {
          right = std::max(right, int64_t{e->x} + e->width);
          bottom = std::max(bottom, int64_t{e->y} + e->height);
        }
        (*this)(e->children, e->groupPage);
      }
    }
  };
  Bounds{right, bottom}(elements, currentPage);
  const int32_t w = int32_t(std::min<int64_t>(right, kGenericMaxImageSide));
  const int32_t h = int32_t(std::min<int64_t>(bottom, kGenericMaxImageSide));
  GumpImage* image = SetFrameImage(0, w, h);
  width = w;
  height = h;
  rowStride = w;
  currentFrame = 0;
  if (!image) return;
  RenderList(elements, currentPage, *image);
  ShowHtml(elements, currentPage, true);
}

void CGenericGump::SendReply(int32_t button) {
  if (serial == 0 || !GetMainConnection()) return;
  PacketBuffer p;
  BeginPacket(p, 0xB1);
  WriteUInt32BE(p, serial);
  WriteUInt32BE(p, gumpId);
  WriteUInt32BE(p, uint32_t(button));
  uint32_t switches = 0, entries = 0;
  ForEachElement([&](const CGenericGumpElement& e) {
    if ((e.kind == kGenericCheckbox || e.kind == kGenericRadio) && e.state == 1) ++switches;
    if (e.kind == kGenericTextEntry) ++entries;
  });
  WriteUInt32BE(p, switches);
  ForEachElement([&](const CGenericGumpElement& e) {
    if ((e.kind == kGenericCheckbox || e.kind == kGenericRadio) && e.state == 1)
      WriteUInt32BE(p, uint32_t(e.replyId));
  });
  WriteUInt32BE(p, entries);
  ForEachElement([&](const CGenericGumpElement& e) {
    if (e.kind != kGenericTextEntry) return;
    const size_t n = std::min(e.text.size(), kGenericEntryReplyUnits);
    WriteUInt16BE(p, uint16_t(e.replyId));
    WriteUInt16BE(p, uint16_t(n));
    for (size_t i = 0; i < n; ++i) WriteUInt16BE(p, uint16_t(e.text[i]));
  });
  if (p.Failed()) {
    static bool reported = false;
    if (!reported) ReportError("A gump reply is too long to send; the gump closes without it.");
    reported = true;
    return;
  }
  SendToMainConnection(p);
}

void CGenericGump::ReleaseTextEntry() {
  if (!activeEntry) return;
  activeEntry->state = 0;
  activeEntry = nullptr;
  Render();
}

bool CGenericGump::CloseIfType(uint32_t typeId) {
  if (gumpId != typeId) return false;
  delete this;
  return true;
}

CGump* CGenericGump::ChildAtPoint(int32_t px, int32_t py, CGump* exclude) {
  for (CGump* c = firstChild; c; c = c->next) {
    if (!IsValidObject(c)) return nullptr;
    if (!c->visible || c == exclude) continue;
    if (c->HitTest(px - c->x, py - c->y)) return c->ChildAtPoint(px - c->x, py - c->y, nullptr);
  }
  return HitTest(px, py) ? this : nullptr;
}

bool CGenericGump::HitTest(int32_t px, int32_t py) {
  for (const auto& e : elements)
    if ((e->page == 0 || e->page == currentPage) && e->HitTest(px, py)) return true;
  return false;
}

void CGenericGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  // A click on the gump's own elements keeps its entry's caret: the text
  // typed after ticking a box still goes to the entry.
  BringToFront(FocusedGump.Get() == this ? 1 : 0);
  buttonHeld = 1;
  pressX = px;
  pressY = py;
  GumpHandle self(this);
  const int32_t shown = currentPage;
  for (size_t i = 0; i < elements.size(); ++i) {
    CGenericGumpElement& e = *elements[i];
    if (e.page != 0 && e.page != shown) continue;
    if (CGenericGumpElement* hit = e.HitTest(px, py)) {
      if (!hit->Press(px, py, *this)) break;
      if (!self) return;
    }
  }
}

void CGenericGump::HandleLeftButtonUp(int32_t px, int32_t py) {
  buttonHeld = 0;
  // The elements that get the release are fixed before any of them acts, so
  // a page button cannot hand the release on to the next page.
  std::vector<CGenericGumpElement*> hits;
  for (const auto& e : elements)
    if (e->page == 0 || e->page == currentPage)
      if (CGenericGumpElement* hit = e->HitTest(pressX, pressY)) hits.push_back(hit);
  GumpHandle self(this);
  for (CGenericGumpElement* hit : hits) {
    if (!hit->Release(px, py, *this) || !self) break;
  }
  if (self) pressedElement = nullptr;
  SetCapturedGump(nullptr);
}

void CGenericGump::HandleRightButtonUp(int32_t, int32_t) {
  SetCapturedGump(nullptr);
  if (!closable) return;
  SendReply(0);
  delete this;
}

void CGenericGump::HandleMouseOver(int32_t px, int32_t py) {
  static int32_t lastX = -1, lastY = -1;
  if (px == lastX && py == lastY) return;
  ResetCursorForKind(0);
  lastX = px;
  lastY = py;
  GumpHandle self(this);
  for (size_t i = 0; i < elements.size() && self; ++i) {
    CGenericGumpElement* e = elements[i].get();
    CGenericGumpElement* hit = nullptr;
    if (e->page == 0 || e->page == currentPage) hit = e->HitTest(px, py);
    if (hit)
      hit->Hover(px, py);
    else
      e->Hover(-1, -1);
  }
}

void CGenericGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (!buttonHeld || !movable || pressedElement) return;
  MoveBy(px - pressX, py - pressY, 1, nullptr, 1);
  RememberGumpPosition(gumpId, x, y);
}

void CGenericGump::HandleKey(int32_t key) {
  if (!activeEntry) return;
  std::u16string& text = activeEntry->text;
  if (key == 27 || key == 13) {
    ReleaseFocus();
    return;
  }
  if (key == 8 || key == 0xE02E) {
    if (!text.empty()) {
      text.pop_back();
      Render();
    }
    return;
  }
  if (key == 9 || (key >= 0xE023 && key <= 0xE028)) return;
  if (key <= 0 || key > 0xFFFF) return;
  const auto unit = char16_t(key);
  if ((unit == u' ' || UnicodeFontHasGlyph(unit)) && text.size() < kGenericEntryReplyUnits) {
    text += unit;
    Render();
  }
}

CWideString& CGenericGump::GetToolTipString(CWideString& result, int32_t sx, int32_t sy) {
  int32_t lx = sx, ly = sy;
  ScreenToLocal(lx, ly);
  for (const auto& e : elements) {
    if (e->page != 0 && e->page != currentPage) continue;
    CGenericGumpElement* hit = e->HitTest(lx, ly);
    if (hit && hit->tooltip != -123) {
      CWideString text;
      result = LookupGumpText(hit->tooltip, text) ? text : CWideString();
      return result;
    }
  }
  return CGump::GetToolTipString(result, sx, sy);
}
