// The editing core shared by the 8-bit and the UTF-16 text fields: the text
// with its capacity and maximum, the caret, the first visible character, the
// mode and the flags, the editing keys, horizontal scrolling, the fit check,
// the caret placement of a press and the digits of numeric mode. What it
// measures it asks of a font-metrics policy, so both forms edit alike.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

namespace text_edit {

inline constexpr uint8_t kTextMode = 0;
inline constexpr uint8_t kNumericMode = 1;
inline constexpr uint8_t kSelectorMode = 2;

// Key codes that reach a focused gump.
inline constexpr int32_t kBackspace = 8;
inline constexpr int32_t kTab = 9;
inline constexpr int32_t kEnter = 13;
inline constexpr int32_t kEscape = 27;
inline constexpr int32_t kNavigationBase = 0xE000;
inline constexpr int32_t kEnd = kNavigationBase + 0x23;
inline constexpr int32_t kHome = kNavigationBase + 0x24;
inline constexpr int32_t kLeft = kNavigationBase + 0x25;
inline constexpr int32_t kUp = kNavigationBase + 0x26;
inline constexpr int32_t kRight = kNavigationBase + 0x27;
inline constexpr int32_t kDown = kNavigationBase + 0x28;
inline constexpr int32_t kDelete = kNavigationBase + 0x2E;

// What a key asks of the control: a redraw, a notice to the parent, or one
// of the keys the parent handles.
struct KeyResult {
  bool redraw = false;
  bool notify = false;
  int32_t forward = 0;  // 0, or kTab, kEnter, kEscape
};

inline bool IsNameCharacter(int32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
         c == '\'' || c == '-' || c == '.';
}
inline bool IsAlphanumeric(int32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Metrics is a policy with, over views of CharT:
//   int32_t Width(View) const;                     whole width
//   int32_t PrefixWidth(int32_t count, View) const; width of the first count
//   int32_t CharsFitting(View, int32_t width) const;
//   int32_t Advance(CharT) const;
//   bool HasGlyph(int32_t key) const;              typed unit has a glyph
//   int32_t WrappedHeight(View, int32_t width) const;
//   int32_t FitToBox(View, int32_t wrapWidth, int32_t x, int32_t y) const;
template <typename CharT, typename Metrics>
class TextEditCore {
 public:
  using String = std::basic_string<CharT>;
  using View = std::basic_string_view<CharT>;

  explicit TextEditCore(int32_t capacity) : capacity_(capacity) {}

  uint8_t mode = kTextMode;
  int32_t value = 0;
  int32_t caret = 0;
  int32_t firstVisible = 0;
  int32_t password = 0;
  int32_t locked = 0;
  int32_t alphanumericOnly = 0;
  int32_t nameFilter = 0;
  int32_t wrapped = 0;
  int32_t noScrolling = 0;

  int32_t Capacity() const { return capacity_; }
  const String& Text() const { return text_; }
  int32_t Length() const { return int32_t(text_.size()); }
  int32_t Maximum() const { return maximum_; }

  // A maximum length is kept within the capacity; a numeric maximum is a
  // value and is kept as given (not below 0).
  void SetMaximum(int32_t maximum) {
    maximum_ = std::max(maximum, 0);
    if (mode != kNumericMode) maximum_ = std::min(maximum_, capacity_);
  }
  // The longest text the field takes.
  int32_t MaxLength() const { return std::clamp(maximum_, 0, capacity_); }

  // An owner's text, cut to the maximum length without splitting a
  // surrogate pair.
  void SetText(View text) {
    size_t n = std::min(text.size(), size_t(MaxLength()));
    if constexpr (sizeof(CharT) == 2) {
      if (n > 0 && n < text.size() && IsHighSurrogate(text[n - 1])) --n;
    }
    text_.assign(text.substr(0, n));
  }
  // Overwrites the text's storage before emptying it (a password field's
  // text leaves nothing behind in memory).
  void Wipe() {
    volatile CharT* p = text_.data();
    for (size_t i = 0; i < text_.capacity(); ++i) p[i] = CharT(0);
    text_.clear();
    caret = 0;
  }

  // The text as drawn: the digits of the value, a '*' per character of a
  // password, else the text.
  String Shown() const {
    if (mode == kNumericMode) {
      const std::string digits = std::to_string(value);
      return String(digits.begin(), digits.end());
    }
    if (password) return String(text_.size(), CharT('*'));
    return text_;
  }

  // The first visible character bounded by the shown text's length.
  int32_t VisibleStart(const String& shown) const {
    return std::clamp(firstVisible, 0, int32_t(shown.size()));
  }
  // The shown characters from the first visible one on.
  View VisiblePart(const String& shown) const {
    return View(shown).substr(size_t(VisibleStart(shown)));
  }
  // Characters from the first visible one to the caret, within the shown
  // text (the caret may stand past it).
  int32_t CaretOffset(const String& shown) const {
    const int32_t start = VisibleStart(shown);
    return std::clamp(caret, start, int32_t(shown.size())) - start;
  }
  // The caret's x from the first visible character, one line.
  int32_t CaretX(const Metrics& m) const {
    const String shown = Shown();
    return m.PrefixWidth(CaretOffset(shown), VisiblePart(shown));
  }

  // Moves the caret to a press at (x, y) in the text area.
  void PlaceCaret(const Metrics& m, int32_t x, int32_t y, int32_t width) {
    if (mode == kNumericMode) {
      caret = int32_t(Shown().size());
      return;
    }
    const String shown = Shown();
    const View from = VisiblePart(shown);
    const int32_t start = VisibleStart(shown);
    if (!password && wrapped) {
      caret = start + std::max(0, m.FitToBox(from, width - 6, x - 1, y));
    } else {
      caret = start + std::max(0, m.CharsFitting(from, x - 1));
    }
  }

  // One key of a focused control of the given size.
  KeyResult HandleKey(int32_t key, const Metrics& m, int32_t width, int32_t height) {
    KeyResult r;
    if (locked) return r;
    if (key == kTab || key == kEnter || key == kEscape) {
      r.forward = key;
      return r;
    }
    if (mode == kNumericMode) return NumericKey(key, m, width);
    switch (key) {
      case kHome:
        if (mode == kTextMode && caret > 0) {
          caret = firstVisible = 0;
          r.redraw = true;
        }
        return r;
      case kEnd:
        if (caret < Length()) {
          caret = Length();
          ScrollIntoView(m, width);
          r.redraw = true;
        }
        return r;
      case kLeft:
        if (mode == kTextMode && caret > 0) {
          --caret;
          ScrollBack();
          r.redraw = true;
        }
        return r;
      case kRight:
        if (mode == kTextMode && caret < Length()) {
          ++caret;
          ScrollIntoView(m, width);
          r.redraw = true;
        }
        return r;
      case kBackspace:
        return Backspace();
      case kDelete:
        if (text_.empty() || caret >= Length()) return r;
        ++caret;
        return Backspace();
      default:
        break;
    }
    if (key >= kNavigationBase && key <= kNavigationBase + 0xFF) return r;  // other keys
    return Type(key, m, width, height);
  }

  // Keeps the caret in view after it moved right.
  void ScrollIntoView(const Metrics& m, int32_t width) {
    if (noScrolling) return;
    const String shown = Shown();
    const int32_t length = int32_t(shown.size());
    firstVisible = VisibleStart(shown);
    const int32_t fit = m.CharsFitting(VisiblePart(shown), width - 12);
    const int32_t end = std::min(caret, length);
    if (firstVisible + fit > caret) return;
    const int32_t from = std::min(firstVisible + fit, length);
    int32_t w = m.PrefixWidth(std::max(end - from, 0), View(shown).substr(size_t(from)));
    while (w > 0 && firstVisible < length - 1) {
      w -= m.Advance(shown[size_t(firstVisible)]);
      ++firstVisible;
    }
  }
  // Scrolls back eight characters once the caret passed the first visible.
  void ScrollBack() {
    if (caret < firstVisible) firstVisible = std::max(firstVisible - 8, 0);
  }

 private:
  static constexpr int32_t kMaxUnit = sizeof(CharT) == 1 ? 0xFF : 0xFFFF;
  static bool IsHighSurrogate(CharT c) { return c >= CharT(0xD800) && c <= CharT(0xDBFF); }

  KeyResult Backspace() {
    KeyResult r;
    if (text_.empty()) return r;
    if (caret >= Length()) {
      text_.pop_back();
      --caret;
    } else if (caret > 0) {
      text_.erase(size_t(caret - 1), 1);
      --caret;
    }
    ScrollBack();
    r.redraw = r.notify = true;
    return r;
  }

  KeyResult Type(int32_t key, const Metrics& m, int32_t width, int32_t height) {
    KeyResult r;
    if (key < 0 || key > kMaxUnit) return r;  // no such unit in this form (no glyph)
    if (!m.HasGlyph(key)) return r;
    if (nameFilter && !IsNameCharacter(key)) return r;
    if (alphanumericOnly && !IsAlphanumeric(key)) return r;
    if (Length() >= MaxLength()) return r;
    const CharT c = CharT(key);
    if (caret >= Length()) {
      text_.push_back(c);
    } else {
      text_.insert(text_.begin() + std::max(caret, 0), c);
    }
    caret = std::max(caret, 0) + 1;
    if (caret > Length()) caret = Length();
    ScrollIntoView(m, width);
    // The fit check: a character that makes the text with its caret overflow
    // is taken back by a Backspace, whose redraw and notice are the only ones.
    String withCaret = text_;
    withCaret.push_back(CharT('_'));
    if (wrapped) {
      if (m.WrappedHeight(withCaret, width - 6) >= height) return Backspace();
    } else if (noScrolling) {
      if (m.Width(withCaret) >= width - 6) return Backspace();
    }
    r.redraw = r.notify = true;
    return r;
  }

  KeyResult NumericKey(int32_t key, const Metrics& m, int32_t width) {
    KeyResult r;
    const int32_t digits = int32_t(Shown().size());
    if (key == kEnd) {
      if (caret < digits) {
        caret = digits;
        ScrollIntoView(m, width);
        r.redraw = true;
      }
      return r;
    }
    if (key == kBackspace || key == kDelete) {
      if (value == 0) return r;
      value /= 10;
      if (caret > 1) --caret;
      ScrollBack();
      r.redraw = r.notify = true;
      return r;
    }
    if (key < '0' || key > '9') return r;
    // In 64 bits, so a maximum near 2^31 cannot overflow.
    const int64_t next = int64_t(value) * 10 + (key - '0');
    if (next > int64_t(maximum_) || next < INT32_MIN) return r;
    value = int32_t(next);
    ++caret;
    r.redraw = r.notify = true;
    return r;
  }

  int32_t capacity_;
  int32_t maximum_ = 0;
  String text_;
};

}  // namespace text_edit
