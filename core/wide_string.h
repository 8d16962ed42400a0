// The client's own growable strings: CWideString (UTF-16 units) and
// CNarrowString (8-bit text), and CCyclicIntList, a small fixed list of
// integers with a wrapping cursor.
//
// A string owns its NUL-terminated buffer, which may be absent: an absent
// buffer reads as the empty text everywhere. Assignments reuse the buffer
// when it is big enough and never shrink it; growing reserves growStep spare
// units (1 for wide strings, 64 for narrow ones).
#pragma once

#include <cstdint>

class CWideString {
 public:
  CWideString();  // one unit holding the NUL
  CWideString(const CWideString& other);
  CWideString(CWideString&& other) noexcept;
  explicit CWideString(const char16_t* text);
  ~CWideString();

  CWideString& operator=(const CWideString& other);  // Assign
  CWideString& operator=(CWideString&& other) noexcept;

  // Copies other's text; when other has no buffer neither has the copy.
  static CWideString ConstructCopy(const CWideString& other);
  // Copies the text; a null text gives no buffer.
  static CWideString ConstructFromWide(const char16_t* text);
  // Each byte zero-extended (0x80-0xFF give U+0080-U+00FF) into a buffer of
  // exactly length + 1 units; a null text gives an empty string.
  static CWideString ConstructFromNarrow(const char* text);

  // A null text empties the string and keeps its buffer.
  void AssignWide(const char16_t* text);
  void Assign(const CWideString& other);
  void AssignInt(int32_t value);
  // Bytes sign-extended: 0x80-0xFF give U+FF80-U+FFFF.
  void AssignNarrow(const char* text);

  // Appends and returns the buffer.
  const char16_t* AppendWideRaw(const char16_t* text);
  CWideString& Append(const CWideString& other);
  CWideString& AppendWide(const char16_t* text);
  void AppendInt(int32_t value);
  // Grows to exactly length + 2 units when needed; appending 0 keeps the text.
  void AppendChar(char16_t unit);
  // Puts other's text in front of this one's.
  void Prepend(const CWideString& other);
  // One shared result string (UI thread only) holding this text followed by
  // other's; each call overwrites it, so use or copy it at once.
  CWideString& Concat(const CWideString& other) const;

  // Equal / different when only A-Z are folded.
  bool EqualsNoCase(const CWideString& other) const;
  bool DiffersNoCase(const CWideString& other) const;
  // The 8-bit text is a prefix of this text (or equal). Bytes compare as
  // signed values, so a byte 0x80-0xFF never matches. False without a buffer.
  bool StartsWithNarrow(const char* text) const;
  // This text is a prefix of the 8-bit text (or equal); bytes as above.
  bool IsPrefixOfNarrow(const char* text) const;
  bool IsEmpty() const;

  // Unit `index` while it is below the length, else a shared NUL unit.
  const char16_t* CharAt(uint32_t index) const;
  const char16_t* CStr() const { return buffer_; }  // null when there is none
  int32_t Length() const { return length_; }
  int32_t Capacity() const { return capacity_; }

  void ToUpper();     // a-z only
  void ToLower();     // A-Z only
  // Upper-cases (a-z) the first unit and every unit that follows a line
  // feed, a space, '-' or '['.
  void Capitalize();
  // Sets destination to the text after the first `key` unit; empty when the
  // key does not occur.
  void GetTextAfter(CWideString& destination, char16_t key) const;
  // Reads "[a-b]": the units after the first '[' up to '-' build first, the
  // units after the '-' up to ']' build second, each as value * 10 + (unit -
  // '0') without checking for digits. Both are 0 when there is no '['.
  void ParseRange(int32_t& first, int32_t& second) const;
  // Drops the last unit when it equals `unit`: 1 when dropped, else 0.
  int RemoveLastCharIf(char16_t unit);

 private:
  char16_t* buffer_ = nullptr;
  int32_t length_ = 0;
  int32_t growStep_ = 1;
  int32_t capacity_ = 0;
};

class CNarrowString {
 public:
  CNarrowString();  // no buffer
  CNarrowString(const CNarrowString& other);
  CNarrowString(CNarrowString&& other) noexcept;
  explicit CNarrowString(const char* text);
  ~CNarrowString();

  CNarrowString& operator=(const CNarrowString& other);
  CNarrowString& operator=(CNarrowString&& other) noexcept;

  // Null text: no buffer; otherwise a capacity of length + 64.
  static CNarrowString ConstructFromText(const char* text);

  // A null text empties the string and keeps its buffer.
  void Assign(const char* text);
  const char* AppendRaw(const char* text);  // returns the buffer
  CNarrowString& Append(const char* text);
  void AppendInt(int32_t value);

  const char* CStr() const { return buffer_; }  // null when there is none
  int32_t Length() const { return length_; }
  int32_t Capacity() const { return capacity_; }
  bool IsEmpty() const { return length_ == 0; }

 private:
  char* buffer_ = nullptr;
  int32_t length_ = 0;
  int32_t growStep_ = 64;
  int32_t capacity_ = 0;
};

// A fixed list of up to 32 integers with a cursor that wraps to the start.
class CCyclicIntList {
 public:
  static constexpr int32_t kCapacity = 32;

  void Clear();
  // Stores the value at the end; a full list drops it and returns false.
  bool Push(int32_t value);
  // The value at the cursor; 0 for an empty list.
  int32_t Current() const;
  // Moves the cursor on (back to 0 past the last value) and returns the
  // value there; 0 for an empty list.
  int32_t Next();
  int32_t Count() const { return count_; }

 private:
  int32_t count_ = 0;
  int32_t cursor_ = 0;
  int32_t values_[kCapacity] = {};
};
