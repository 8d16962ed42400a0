/*
 * Walks nested blocks in a memory buffer with one cursor and a stack of entered blocks. Entering a
 * block pushes its bounds and moves the cursor past the header; leaving pops it and moves the
 * cursor to the block's end, however much was read. Peeks and reads take their limit from the top
 * of the stack, so enters and exits must be paired, innermost first.
 */
#include "core/iff_reader.h"

#include <algorithm>
#include <cstring>

#include "core/report.h"

namespace {
constexpr uint32_t kFormTag = MakeIffTag("FORM");
}

// The reader keeps only a view, so the caller's bytes must outlive it.
CIffReader::CIffReader(std::span<const uint8_t> data) : data_(data) {
  stack_.reserve(static_cast<size_t>(stackCapacity_));
}

CIffReader::~CIffReader() = default;

void CIffReader::SetFileName(const char* name) { fileName_ = name ? name : ""; }

size_t CIffReader::Limit() const { return stack_.empty() ? data_.size() : stack_.back().end; }

// Does no bounds check; callers first make sure that four bytes exist at the offset.
uint32_t CIffReader::Be32At(size_t offset) const {
  return (static_cast<uint32_t>(data_[offset]) << 24) |
         (static_cast<uint32_t>(data_[offset + 1]) << 16) |
         (static_cast<uint32_t>(data_[offset + 2]) << 8) | static_cast<uint32_t>(data_[offset + 3]);
}

uint32_t CIffReader::PeekTag() const {
  const size_t limit = Limit();
  // The first test must come before the subtraction, which is unsigned and would wrap if the
  // cursor stood past the limit.
  if (cursor_ >= limit || limit - cursor_ < 4) return 0;
  return Be32At(cursor_);
}

bool CIffReader::IsForm(uint32_t type) const {
  const size_t limit = Limit();
  // A form header takes 12 bytes: the "FORM" tag, the size and the form type.
  if (cursor_ >= limit || limit - cursor_ < 12) return false;
  if (Be32At(cursor_) != kFormTag) return false;
  return type == 0 || Be32At(cursor_ + 8) == type;
}

bool CIffReader::IsTag(uint32_t tag) const { return tag != 0 && PeekTag() == tag; }

// Needs at least 8 bytes between start and the current limit, which both callers have checked;
// otherwise room would wrap. With start 80, limit 100 and a declared size of 50, room is 12 and
// the block ends at 100.
void CIffReader::Push(size_t start, uint32_t size, uint32_t tag) {
  const size_t limit = Limit();
  IffBlock block;
  block.start = start;
  block.size = size;
  block.tag = tag;
  block.limit = limit;
  // The declared size is trusted only as far as the enclosing block goes.
  const size_t room = limit - start - 8;
  block.end = start + 8 + std::min<size_t>(size, room);
  if (static_cast<int32_t>(stack_.size()) >= stackCapacity_) stackCapacity_ *= 2;
  stack_.push_back(block);
}

bool CIffReader::EnterForm(uint32_t type) {
  if (!IsForm(type)) return false;
  const size_t start = cursor_;
  Push(start, Be32At(start + 4), Be32At(start + 8));
  // The type counts towards the form's size, so a declared size below 4 leaves the cursor past the
  // block's end.
  cursor_ = start + 12;
  return true;
}

bool CIffReader::EnterChunk(uint32_t tag) {
  const size_t limit = Limit();
  if (tag == 0 || cursor_ >= limit || limit - cursor_ < 8) return false;
  if (Be32At(cursor_) != tag) return false;
  const size_t start = cursor_;
  Push(start, Be32At(start + 4), tag);
  cursor_ = start + 8;
  return true;
}

bool CIffReader::ExitChunk(uint32_t, bool strict) {
  if (stack_.empty()) return false;
  // Copied because the pop destroys the entry, while its end, size and limit are still needed.
  const IffBlock block = stack_.back();
  stack_.pop_back();
  if (strict && cursor_ != block.end)
    ReportPrint("CIffReader::ExitChunk - %zu bytes left unread in %s\n",
                block.end > cursor_ ? block.end - cursor_ : 0, fileName_.c_str());
  cursor_ = block.end;
  // Parity comes from the declared size. A chunk at 0 with size 5 ends at 13 and the cursor goes
  // to 14, unless the enclosing block already ends at 13.
  if ((block.size & 1) && cursor_ < block.limit) ++cursor_;
  return true;
}

bool CIffReader::ExitForm(uint32_t) {
  if (stack_.empty()) return false;
  cursor_ = stack_.back().end;
  stack_.pop_back();
  return true;
}

bool CIffReader::AtEndOfBlock() const { return !stack_.empty() && cursor_ >= stack_.back().end; }

uint32_t CIffReader::BytesLeft() const {
  if (stack_.empty()) return 0;
  const size_t end = stack_.back().end;
  return cursor_ >= end ? 0 : static_cast<uint32_t>(end - cursor_);
}

std::span<const uint8_t> CIffReader::Remaining() const {
  const size_t limit = Limit();
  if (cursor_ >= limit) return {};
  return data_.subspan(cursor_, limit - cursor_);
}

void CIffReader::Skip(size_t bytes) {
  const size_t limit = Limit();
  if (cursor_ >= limit) return;
  cursor_ += std::min(bytes, limit - cursor_);
}

bool CIffReader::ReadString(char* dst, size_t dstSize) {
  const std::span<const uint8_t> rest = Remaining();
  // Only a report: a short string such as "ab" with its NUL is still read normally.
  if (rest.size() < 4) ReportPrint("CIffReader::ReadString - short data in %s\n", fileName_.c_str());
  const auto nul = std::find(rest.begin(), rest.end(), uint8_t{0});
  const size_t length = static_cast<size_t>(nul - rest.begin());
  if (dst && dstSize > 0) {
    const size_t copied = std::min(length, dstSize - 1);
    if (copied) std::memcpy(dst, rest.data(), copied);
    dst[copied] = '\0';
  }
  const bool terminated = nul != rest.end();
  // Moves over the full string even when dst received a cut copy or is null, so the next field is
  // read from its proper place.
  Skip(terminated ? length + 1 : length);
  return terminated;
}

uint32_t CIffReader::ReadU32(bool bigEndian) {
  const std::span<const uint8_t> rest = Remaining();
  if (rest.size() < 4) {
    ReportPrint("CIffReader::ReadU32 - short data in %s\n", fileName_.c_str());
    Skip(rest.size());
    return 0;
  }
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const uint32_t byte = rest[static_cast<size_t>(i)];
    // Bytes 01 02 03 04 give 0x01020304 when big-endian and 0x04030201 otherwise.
    value |= bigEndian ? byte << (8 * (3 - i)) : byte << (8 * i);
  }
  cursor_ += 4;
  return value;
}
