// A walker over IFF-structured data held whole in memory: FORM blocks and
// chunks with big-endian tags and sizes, a stack of the blocks entered, and
// readers for NUL-terminated strings and 32-bit values inside a chunk.
//
// The reader never owns the data. Every block is bounded by the block that
// encloses it (the whole buffer at the outside), whatever size the file
// declares, so no operation reads or moves past the bytes that are there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A tag from its four characters, the first in the most significant byte.
constexpr uint32_t MakeIffTag(const char (&s)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(s[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(s[3]));
}

struct IffBlock {
  size_t start = 0;  // offset of the block's "FORM" or chunk tag
  uint32_t size = 0;  // as read from the file
  uint32_t tag = 0;   // the form type for a FORM, the chunk tag for a chunk
  size_t end = 0;     // start + 8 + size, bounded by the enclosing block
  size_t limit = 0;   // the enclosing block's end (where a pad byte may reach)
};

class CIffReader {
 public:
  explicit CIffReader(std::span<const uint8_t> data);
  ~CIffReader();
  CIffReader(const CIffReader&) = delete;
  CIffReader& operator=(const CIffReader&) = delete;

  void SetFileName(const char* name);
  const std::string& FileName() const { return fileName_; }

  // The four bytes at the cursor; 0 when fewer than four are left in the
  // innermost block.
  uint32_t PeekTag() const;
  bool IsForm(uint32_t type) const;  // type 0 accepts any form
  bool IsTag(uint32_t tag) const;    // tag 0 is never matched
  bool EnterForm(uint32_t type);
  bool EnterChunk(uint32_t tag);
  // Both pop the innermost block and put the cursor right after it (after
  // the pad byte of an odd-sized chunk). The tag is not compared.
  bool ExitChunk(uint32_t tag, bool strict);
  bool ExitForm(uint32_t type);
  // The cursor has reached (or, for a block whose size is too small for its
  // own header, passed) the end of the innermost block.
  bool AtEndOfBlock() const;
  uint32_t BytesLeft() const;

  // Copies the bytes up to the next NUL into dst, cut to dstSize - 1 bytes
  // and always terminated, and moves past the NUL. Without a NUL before the
  // end of the block the bytes there are copied, the cursor goes to the end
  // and the result is false.
  bool ReadString(char* dst, size_t dstSize);
  // The next four bytes; fewer than four left gives 0 and moves the cursor
  // to the end of the block.
  uint32_t ReadU32(bool bigEndian);

  // The bytes from the cursor to the end of the innermost block (of the
  // buffer at depth 0), and a move over some of them.
  std::span<const uint8_t> Remaining() const;
  void Skip(size_t bytes);

  int32_t Depth() const { return static_cast<int32_t>(stack_.size()); }
  int32_t StackCapacity() const { return stackCapacity_; }
  size_t Offset() const { return cursor_; }

 private:
  size_t Limit() const;  // end of the innermost block, or of the buffer
  uint32_t Be32At(size_t offset) const;
  void Push(size_t start, uint32_t size, uint32_t tag);

  int32_t stackCapacity_ = 64;
  std::string fileName_;
  std::span<const uint8_t> data_;
  size_t cursor_ = 0;
  std::vector<IffBlock> stack_;
};
