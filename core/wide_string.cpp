/*
 * Implements growable NUL-terminated strings of UTF-16 units and of bytes, and a small integer
 * list with a wrapping cursor. Assigning and appending in both string classes run through two
 * shared templates that update the caller's buffer, length and capacity by reference; integers are
 * first formatted into a scratch text and then take the same path. Capacity counts the NUL and
 * length does not, so capacity is at least length + 1 whenever there is a buffer. Where a buffer
 * is replaced, the new one is filled before the old one is deleted, because the source text may
 * lie in the old one.
 */
#include "core/wide_string.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "core/text.h"

namespace {

// Sizes are kept in signed 32-bit fields; a text that would not fit is
// refused rather than wrapped.
int32_t CheckedSize(int64_t units) {
  if (units < 0 || units > std::numeric_limits<int32_t>::max()) {
    throw std::length_error("string too long");
  }
  return static_cast<int32_t>(units);
}

template <typename Unit>
int64_t TextLength(const Unit* text) {
  return text ? static_cast<int64_t>(std::char_traits<Unit>::length(text)) : 0;
}

// Assignment shared by both string kinds: reuse the buffer when it holds the
// text and its NUL, otherwise replace it with one of length + growStep units.
// The text may lie inside the buffer itself.
template <typename Unit>
void AssignText(Unit*& buffer, int32_t& length, int32_t growStep, int32_t& capacity,
                const Unit* text) {
  if (!text) {
    if (buffer) buffer[0] = 0;
    length = 0;
    return;
  }
  const int64_t len = TextLength(text);
  // The test needs room for the text and its NUL, while a new buffer gets len + growStep units, so
  // growStep must be at least 1. Five units need 6: a wide string then allocates 5 + 1 = 6 and a
  // narrow one 5 + 64 = 69.
  if (capacity < len + 1) {
    const int32_t size = CheckedSize(len + growStep);
    Unit* fresh = new Unit[static_cast<size_t>(size)];
    std::char_traits<Unit>::copy(fresh, text, static_cast<size_t>(len + 1));
    delete[] buffer;
    buffer = fresh;
    capacity = size;
  } else {
    // The ranges may overlap, as when GetTextAfter is given its own string as destination, so this
    // has to be a move and not a copy.
    std::char_traits<Unit>::move(buffer, text, static_cast<size_t>(len + 1));
  }
  length = static_cast<int32_t>(len);
}

// Appending shared by both string kinds; the text may lie inside the buffer.
template <typename Unit>
void AppendText(Unit*& buffer, int32_t& length, int32_t growStep, int32_t& capacity,
                const Unit* text) {
  // Returning before any allocation means that a string without a buffer stays without one when an
  // empty text is appended.
  if (!text || !text[0]) return;
  const int64_t added = TextLength(text);
  // The 64-bit type of added keeps this sum from overflowing before CheckedSize can refuse it.
  if (capacity < length + added + 1) {
    const int32_t size = CheckedSize(added + growStep + length);
    Unit* fresh = new Unit[static_cast<size_t>(size)];
    if (buffer) std::char_traits<Unit>::copy(fresh, buffer, static_cast<size_t>(length));
    std::char_traits<Unit>::copy(fresh + length, text, static_cast<size_t>(added + 1));
    // The old buffer may go only now, since text may point into it.
    delete[] buffer;
    buffer = fresh;
    capacity = size;
  } else {
    std::char_traits<Unit>::move(buffer + length, text, static_cast<size_t>(added));
    // When a string is appended to itself, its old NUL at buffer[length] has just been
    // overwritten, so the new end comes from the count taken beforehand: "ab" fills units 0 to 3
    // and the NUL goes to unit 4.
    buffer[length + added] = 0;
  }
  length = static_cast<int32_t>(length + added);
}

// "%d" through an 8-bit scratch buffer, widened unit by unit.
void FormatInt(int32_t value, char16_t (&out)[256]) {
  // A 32-bit value takes at most 11 characters with its sign, plus the NUL, so neither this array
  // nor out can run short.
  char scratch[256];
  std::snprintf(scratch, sizeof scratch, "%d", static_cast<int>(value));
  AsciiToWide(out, scratch);
}

}  // namespace

// ---- CWideString --------------------------------------------------------------

CWideString::CWideString() : buffer_(new char16_t[1]{0}), capacity_(1) {}

// Going through the text constructor gives the copy a tight buffer: a source of length 3 and
// capacity 40 yields capacity 4.
CWideString::CWideString(const CWideString& other) : CWideString(other.buffer_) {}

CWideString::CWideString(CWideString&& other) noexcept
    : buffer_(other.buffer_), length_(other.length_), capacity_(other.capacity_) {
  // The source must give up the pointer, or both destructors would delete it. With capacity 0 its
  // next non-null assignment allocates afresh.
  other.buffer_ = nullptr;
  other.length_ = 0;
  other.capacity_ = 0;
}

CWideString::CWideString(const char16_t* text) {
  if (!text) return;
  const int64_t len = TextLength(text);
  capacity_ = CheckedSize(len + 1);
  buffer_ = new char16_t[static_cast<size_t>(capacity_)];
  std::char_traits<char16_t>::copy(buffer_, text, static_cast<size_t>(len + 1));
  length_ = static_cast<int32_t>(len);
}

CWideString::~CWideString() {
  delete[] buffer_;
  buffer_ = nullptr;
}

CWideString& CWideString::operator=(const CWideString& other) {
  Assign(other);
  return *this;
}

CWideString& CWideString::operator=(CWideString&& other) noexcept {
  if (this != &other) {
    // After the swap other holds this string's former buffer and releases it in its own
    // destructor. growStep_ is left out because it has the same value in both.
    std::swap(buffer_, other.buffer_);
    std::swap(length_, other.length_);
    std::swap(capacity_, other.capacity_);
  }
  return *this;
}

CWideString CWideString::ConstructCopy(const CWideString& other) { return CWideString(other); }

CWideString CWideString::ConstructFromWide(const char16_t* text) { return CWideString(text); }

// The widening differs from AssignNarrow: byte 0xE9 becomes U+00E9 here but U+FFE9 there.
CWideString CWideString::ConstructFromNarrow(const char* text) {
  CWideString s;
  if (text) {
    const int64_t len = TextLength(text);
    const int32_t size = CheckedSize(len + 1);
    char16_t* fresh = new char16_t[static_cast<size_t>(size)];
    AsciiToWide(fresh, text);
    // The default constructor has already allocated one unit for s, which has to be released
    // before the pointer is replaced.
    delete[] s.buffer_;
    s.buffer_ = fresh;
    s.capacity_ = size;
    s.length_ = static_cast<int32_t>(len);
  }
  return s;
}

void CWideString::AssignWide(const char16_t* text) {
  AssignText(buffer_, length_, growStep_, capacity_, text);
}

// Assigning a string to itself takes the in-place branch of AssignText, as its capacity already
// covers its own text.
void CWideString::Assign(const CWideString& other) { AssignWide(other.buffer_); }

void CWideString::AssignInt(int32_t value) {
  char16_t text[256];
  FormatInt(value, text);
  AssignWide(text);
}

void CWideString::AssignNarrow(const char* text) {
  if (!text) {
    AssignWide(nullptr);
    return;
  }
  std::u16string widened(static_cast<size_t>(TextLength(text)), u'\0');
  // The closing NUL lands one past the last unit, in the terminator slot that std::u16string
  // keeps; writing zero there is allowed.
  NarrowToWideSigned(widened.data(), text);
  AssignWide(widened.c_str());
}

const char16_t* CWideString::AppendWideRaw(const char16_t* text) {
  AppendText(buffer_, length_, growStep_, capacity_, text);
  return buffer_;
}

CWideString& CWideString::Append(const CWideString& other) {
  AppendWideRaw(other.buffer_);
  return *this;
}

CWideString& CWideString::AppendWide(const char16_t* text) {
  AppendWideRaw(text);
  return *this;
}

void CWideString::AppendInt(int32_t value) {
  char16_t text[256];
  FormatInt(value, text);
  AppendWideRaw(text);
}

void CWideString::AppendChar(char16_t unit) {
  // Two more units are needed, one for the new unit and one for the NUL. With length 3 and
  // capacity 4, 5 > 4 holds and the buffer grows to 5.
  if (length_ + 2 > capacity_) {
    const int32_t size = CheckedSize(int64_t{length_} + 2);
    char16_t* fresh = new char16_t[static_cast<size_t>(size)];
    if (buffer_) std::char_traits<char16_t>::copy(fresh, buffer_, static_cast<size_t>(length_));
    delete[] buffer_;
    buffer_ = fresh;
    capacity_ = size;
  }
  buffer_[length_] = unit;
  buffer_[length_ + 1] = 0;
  // A zero unit is stored but not counted, so length_ does not run past the NUL that ends the
  // text.
  if (unit) ++length_;
}

void CWideString::Prepend(const CWideString& other) {
  const int64_t added = other.buffer_ ? other.length_ : 0;
  // The spare room is the larger of the grow step and the text to insert. For length 3, capacity 4
  // and two units in front, 3 + 2 < 4 fails and the size becomes 4 + 2 = 6, just enough for five
  // units and the NUL. With capacity 10 the size stays 10.
  const int64_t spare = std::max<int64_t>(growStep_, added);
  int64_t size;
  if (!buffer_) {
    size = added + 1;
  } else if (length_ + spare < capacity_) {
    size = capacity_;
  } else {
    size = capacity_ + spare;
  }
  const int32_t checked = CheckedSize(size);
  // A new buffer is taken even when the old one has room. Both parts are then read from untouched
  // memory, which also makes prepending a string to itself work.
  char16_t* fresh = new char16_t[static_cast<size_t>(checked)];
  if (added) std::char_traits<char16_t>::copy(fresh, other.buffer_, static_cast<size_t>(added));
  if (length_) {
    std::char_traits<char16_t>::copy(fresh + added, buffer_, static_cast<size_t>(length_));
  }
  fresh[added + length_] = 0;
  delete[] buffer_;
  buffer_ = fresh;
  capacity_ = checked;
  length_ = static_cast<int32_t>(added + length_);
}

CWideString& CWideString::Concat(const CWideString& other) const {
  static CWideString result;
  if (&other == &result) {
    // other would be overwritten by the assignment below.
    const CWideString saved(other);
    result.Assign(*this);
    result.Append(saved);
  } else {
    // In a.Concat(b).Concat(c) this string is already the result; the assignment copies it onto
    // itself and c is added behind it.
    result.Assign(*this);
    result.Append(other);
  }
  return result;
}

bool CWideString::EqualsNoCase(const CWideString& other) const {
  // WideStrICmp reads a null text as empty, so a string without a buffer equals one that holds
  // only a NUL.
  return WideStrICmp(buffer_, other.buffer_) == 0;
}

bool CWideString::DiffersNoCase(const CWideString& other) const { return !EqualsNoCase(other); }

bool CWideString::StartsWithNarrow(const char* text) const {
  if (!buffer_) return false;
  if (!text) return true;
  for (size_t i = 0; text[i]; ++i) {
    const signed char b = static_cast<signed char>(text[i]);
    // No length check is needed: at the end of this text the unit is 0, which differs from the
    // non-zero byte, and the loop stops there.
    if (b < 0 || buffer_[i] != static_cast<char16_t>(b)) return false;
  }
  return true;
}

bool CWideString::IsPrefixOfNarrow(const char* text) const {
  if (!buffer_) return false;
  if (!text) text = "";
  for (size_t i = 0; buffer_[i]; ++i) {
    const signed char b = static_cast<signed char>(text[i]);
    // A zero byte means the 8-bit text ended first; failing on it also keeps the loop from reading
    // past that text.
    if (b <= 0 || buffer_[i] != static_cast<char16_t>(b)) return false;
  }
  return true;
}

bool CWideString::IsEmpty() const { return !buffer_ || buffer_[0] == 0; }

const char16_t* CWideString::CharAt(uint32_t index) const {
  static const char16_t kNul = 0;
  // The result is never null. A negative int passed as index converts to a large unsigned number
  // and so gives the NUL.
  return index < static_cast<uint32_t>(length_) ? buffer_ + index : &kNul;
}

void CWideString::ToUpper() {
  for (int32_t i = 0; i < length_; ++i) buffer_[i] = ToUpperAscii(buffer_[i]);
}

void CWideString::ToLower() {
  for (int32_t i = 0; i < length_; ++i) {
    if (buffer_[i] >= u'A' && buffer_[i] <= u'Z') buffer_[i] = static_cast<char16_t>(buffer_[i] + 32);
  }
}

void CWideString::Capitalize() {
  for (int32_t i = 0; i < length_; ++i) {
    // The first unit is treated as if a line feed stood before it. "north-east [old road]" becomes
    // "North-East [Old Road]".
    const char16_t prev = i ? buffer_[i - 1] : u'\n';
    if (prev == u'\n' || prev == u' ' || prev == u'-' || prev == u'[') {
      buffer_[i] = ToUpperAscii(buffer_[i]);
    }
  }
}

void CWideString::GetTextAfter(CWideString& destination, char16_t key) const {
  // Only units of the text count: the terminator is never a key.
  for (int32_t i = 0; i < length_; ++i) {
    if (buffer_[i] == key) {
      destination.AssignWide(buffer_ + i + 1);
      return;
    }
  }
  destination.AssignWide(u"");
}

void CWideString::ParseRange(int32_t& first, int32_t& second) const {
  first = 0;
  second = 0;
  if (!buffer_) return;
  const char16_t* p = buffer_;
  while (*p && *p != u'[') ++p;
  if (!*p) return;
  ++p;
  // Unsigned, so that any run of units wraps instead of overflowing.
  uint32_t value = 0;
  // For "[12-34]" value goes 0, 1, 12 and stops at '-'; the second loop then builds 3 and 34. With
  // '-' right after the bracket, as in "[-5]", first is 0 and second is 5.
  for (; *p && *p != u'-'; ++p) value = value * 10u + static_cast<uint32_t>(*p) - u'0';
  first = static_cast<int32_t>(value);
  if (*p != u'-') return;
  value = 0;
  for (++p; *p && *p != u']'; ++p) value = value * 10u + static_cast<uint32_t>(*p) - u'0';
  second = static_cast<int32_t>(value);
}

int CWideString::RemoveLastCharIf(char16_t unit) {
  if (length_ > 0 && buffer_[length_ - 1] == unit) {
    // The NUL replaces the dropped unit and the capacity stays, so a later append can use the room
    // again.
    buffer_[--length_] = 0;
    return 1;
  }
  return 0;
}

// ---- CNarrowString ---------------------------------------------------------------

CNarrowString::CNarrowString() = default;

CNarrowString::CNarrowString(const CNarrowString& other) : CNarrowString(other.buffer_) {}

CNarrowString::CNarrowString(CNarrowString&& other) noexcept
    : buffer_(other.buffer_), length_(other.length_), capacity_(other.capacity_) {
  other.buffer_ = nullptr;
  other.length_ = 0;
  other.capacity_ = 0;
}

CNarrowString::CNarrowString(const char* text) {
  if (!text) return;
  const int64_t len = TextLength(text);
  // growStep_ already holds 64 here, because default member initializers run before the
  // constructor body.
  capacity_ = CheckedSize(len + growStep_);
  buffer_ = new char[static_cast<size_t>(capacity_)];
  std::memcpy(buffer_, text, static_cast<size_t>(len + 1));
  length_ = static_cast<int32_t>(len);
}

CNarrowString::~CNarrowString() {
  delete[] buffer_;
  buffer_ = nullptr;
}

CNarrowString& CNarrowString::operator=(const CNarrowString& other) {
  Assign(other.buffer_);
  return *this;
}

CNarrowString& CNarrowString::operator=(CNarrowString&& other) noexcept {
  if (this != &other) {
    std::swap(buffer_, other.buffer_);
    std::swap(length_, other.length_);
    std::swap(capacity_, other.capacity_);
  }
  return *this;
}

CNarrowString CNarrowString::ConstructFromText(const char* text) { return CNarrowString(text); }

void CNarrowString::Assign(const char* text) {
  AssignText(buffer_, length_, growStep_, capacity_, text);
}

const char* CNarrowString::AppendRaw(const char* text) {
  AppendText(buffer_, length_, growStep_, capacity_, text);
  return buffer_;
}

CNarrowString& CNarrowString::Append(const char* text) {
  AppendRaw(text);
  return *this;
}

void CNarrowString::AppendInt(int32_t value) {
  char scratch[256];
  std::snprintf(scratch, sizeof scratch, "%d", static_cast<int>(value));
  AppendRaw(scratch);
}

// ---- CCyclicIntList ---------------------------------------------------------------

void CCyclicIntList::Clear() {
  // The stored values stay in place, but with count_ at 0 neither Current nor Next reads them. The
  // cursor must go back as well, or it could point past the values pushed next.
  count_ = 0;
  cursor_ = 0;
}

bool CCyclicIntList::Push(int32_t value) {
  if (count_ >= kCapacity) return false;
  // The cursor does not move, so after Clear the first value pushed is the current one.
  values_[count_++] = value;
  return true;
}

int32_t CCyclicIntList::Current() const { return count_ > 0 ? values_[cursor_] : 0; }

int32_t CCyclicIntList::Next() {
  if (count_ <= 0) return 0;
  // The cursor moves before the read: with three values pushed after Clear, Next gives the second,
  // the third, then the first. The first value is reached through Current, and a single value is
  // returned again and again.
  if (++cursor_ >= count_) cursor_ = 0;
  return values_[cursor_];
}
