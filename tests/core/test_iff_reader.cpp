// The IFF walker: block stack, cursor placement on leaving, readers, and
// staying inside the buffer whatever sizes the data declares.
#include <gtest/gtest.h>

#include <cstring>

#include "core/iff_reader.h"
#include "tests/support/message_writers.h"

namespace {

using testsupport::Bytes;
using testsupport::IffChunk;
using testsupport::IffForm;

// Tags are compared as 32-bit numbers, so the four letters are packed once at compile time.
constexpr uint32_t kCode = MakeIffTag("CODE");
constexpr uint32_t kName = MakeIffTag("NAME");

// Sizes 5 and 6 both end at offset 14: 8 + 5 + 1 pad byte, and 8 + 6 with none. BytesLeft reports
// the declared size, without the pad. Leaving after only two bytes were read shows that the exit
// position comes from the block's size, not from the cursor.
TEST(IffReader, ChunkIsLeftAfterItsPadByte) {
  for (const size_t size : {5u, 6u}) {
    const Bytes data = IffChunk("CODE", Bytes(size, 'x'));
    CIffReader reader(data);
    ASSERT_TRUE(reader.EnterChunk(kCode));
    EXPECT_EQ(reader.BytesLeft(), size);
    reader.Skip(2);
    ASSERT_TRUE(reader.ExitChunk(kCode, true));
    EXPECT_EQ(reader.Offset(), 14u) << "size " << size;
    EXPECT_EQ(reader.Depth(), 0);
  }
}

// The inner form is 12 + 12 + 12 = 36 bytes, its 3-byte CODE being padded, so leaving it must land
// on 48. Its own unread NAME sits at 36 and has the same tag as the sibling, so only the offset
// check tells the two apart.
TEST(IffReader, ExitFormAfterFirstChunkLandsOnTheNextSibling) {
  const Bytes first = IffForm("AAAA", {IffChunk("CODE", Bytes(3, 1)), IffChunk("NAME", Bytes(4, 2))});
  const Bytes data = IffForm("DATA", {first, IffChunk("NAME", Bytes(2, 3))});
  CIffReader reader(data);
  ASSERT_TRUE(reader.EnterForm(MakeIffTag("DATA")));
  ASSERT_TRUE(reader.EnterForm(MakeIffTag("AAAA")));
  ASSERT_TRUE(reader.EnterChunk(kCode));
  ASSERT_TRUE(reader.ExitChunk(kCode, false));
  ASSERT_TRUE(reader.ExitForm(MakeIffTag("AAAA")));
  EXPECT_EQ(reader.Offset(), 12 + first.size());
  EXPECT_EQ(reader.PeekTag(), kName);
}

// Exits with nothing entered must fail too, and outside a block BytesLeft is 0 although
// AtEndOfBlock is false. Callers cannot treat the two as equivalent there.
TEST(IffReader, FailedEnterLeavesTheCursor) {
  const Bytes data = IffChunk("NAME", Bytes(4, 0));
  CIffReader reader(data);
  EXPECT_FALSE(reader.EnterChunk(kCode));
  EXPECT_FALSE(reader.EnterForm(0));
  EXPECT_EQ(reader.PeekTag(), kName);
  EXPECT_FALSE(reader.ExitChunk(kCode, false));
  EXPECT_FALSE(reader.ExitForm(0));
  EXPECT_FALSE(reader.AtEndOfBlock());
  EXPECT_EQ(reader.BytesLeft(), 0u);
}

// Zero matches any form type in IsForm but is no wildcard in IsTag. IsTag looks at the leading
// FORM tag, IsForm at the type behind the size.
TEST(IffReader, FormAndTagTests) {
  const Bytes data = IffForm("LANG", {});
  CIffReader reader(data);
  EXPECT_TRUE(reader.IsForm(0));
  EXPECT_TRUE(reader.IsForm(MakeIffTag("LANG")));
  EXPECT_FALSE(reader.IsForm(MakeIffTag("DATA")));
  EXPECT_FALSE(reader.IsTag(0));
  EXPECT_TRUE(reader.IsTag(MakeIffTag("FORM")));
}

// The flag selects big-endian: the same bytes 1, 0, 0, 0 give 1 without it and 0x01000000 with it.
TEST(IffReader, ReadsValuesInEitherByteOrder) {
  const Bytes data = IffChunk("CODE", Bytes{1, 0, 0, 0, 1, 0, 0, 0});
  CIffReader reader(data);
  ASSERT_TRUE(reader.EnterChunk(kCode));
  EXPECT_EQ(reader.ReadU32(false), 1u);
  EXPECT_EQ(reader.ReadU32(true), 1u << 24);
  EXPECT_TRUE(reader.AtEndOfBlock());
}

// The block stack has to grow with the data: 69 forms around one chunk make a depth of 70. Blocks
// are left in the reverse of the order they were entered.
TEST(IffReader, SeventyNestedBlocksEachRestoreTheirCursor) {
  Bytes data = IffChunk("CODE", Bytes(1, 7));
  for (int i = 0; i < 69; ++i) data = IffForm("NEST", {data});
  CIffReader reader(data);
  std::vector<size_t> starts;
  while (reader.IsForm(0)) {
    starts.push_back(reader.Offset());
    ASSERT_TRUE(reader.EnterForm(0));
  }
  starts.push_back(reader.Offset());
  ASSERT_TRUE(reader.EnterChunk(kCode));
  EXPECT_EQ(reader.Depth(), 70);
  EXPECT_GE(reader.StackCapacity(), 70);
  ASSERT_TRUE(reader.ExitChunk(kCode, true));
  // The chunk takes 8 header bytes, 1 byte of data and 1 pad byte.
  EXPECT_EQ(reader.Offset(), starts.back() + 10);
  // Nothing follows the innermost chunk, so all the forms end together. With 69 * 12 + 10 = 838
  // bytes of data, level 68 starts at 816 and gives 816 + 8 + (830 - 816) = 838, and level 0 gives
  // 838 as well.
  for (int level = 68; level >= 0; --level) {
    ASSERT_TRUE(reader.ExitForm(0));
    // Each form ends where its parent's contents end.
    const size_t end = starts[static_cast<size_t>(level)] + 8 +
                       (data.size() - 8 - 12 * static_cast<size_t>(level));
    EXPECT_EQ(reader.Offset(), end) << level;
  }
  EXPECT_EQ(reader.Depth(), 0);
}

TEST(IffReader, StringsAreCutToTheDestinationAndTheBlock) {
  Bytes payload;
  testsupport::PutCString(payload, "hello world");
  payload.insert(payload.end(), {'a', 'b', 'c'});  // no NUL before the end
  const Bytes data = IffChunk("CODE", payload);
  CIffReader reader(data);
  ASSERT_TRUE(reader.EnterChunk(kCode));
  char small[6];
  // The result tells whether a NUL was found, not whether the text fitted. The cut-off " world" is
  // consumed with its NUL, which leaves just the three bytes of "abc".
  EXPECT_TRUE(reader.ReadString(small, sizeof small));
  EXPECT_STREQ(small, "hello");
  EXPECT_EQ(reader.BytesLeft(), 3u);
  char rest[16];
  EXPECT_FALSE(reader.ReadString(rest, sizeof rest));
  EXPECT_STREQ(rest, "abc");
  EXPECT_TRUE(reader.AtEndOfBlock());
  // Reads at the end of a block give 0 or an empty, terminated string, so a destination never
  // keeps its earlier text.
  EXPECT_EQ(reader.ReadU32(false), 0u);
  EXPECT_FALSE(reader.ReadString(rest, sizeof rest));
  EXPECT_STREQ(rest, "");
}

TEST(IffReader, DeclaredSizesNeverReachPastTheEnclosingBlock) {
  // A chunk that claims far more bytes than its form holds, inside a form
  // that claims more than the buffer holds.
  Bytes chunk = {'C', 'O', 'D', 'E', 0x7F, 0xFF, 0xFF, 0xFF, 'a', 'b', 0};
  Bytes data = {'F', 'O', 'R', 'M', 0xFF, 0xFF, 0xFF, 0xF0, 'D', 'A', 'T', 'A'};
  data.insert(data.end(), chunk.begin(), chunk.end());
  CIffReader reader(data);
  ASSERT_TRUE(reader.EnterForm(MakeIffTag("DATA")));
  ASSERT_TRUE(reader.EnterChunk(kCode));
  // Only 'a', 'b' and the NUL are really there, so the claimed 0x7FFFFFFF is cut down to 3.
  EXPECT_EQ(reader.BytesLeft(), 3u);
  char text[8];
  EXPECT_TRUE(reader.ReadString(text, sizeof text));
  EXPECT_STREQ(text, "ab");
  EXPECT_EQ(reader.ReadU32(true), 0u);
  ASSERT_TRUE(reader.ExitChunk(kCode, true));
  // Both exits stop at byte 23, the end of the buffer. The odd declared size must not add a pad
  // byte beyond it.
  EXPECT_EQ(reader.Offset(), data.size());
  EXPECT_TRUE(reader.AtEndOfBlock());
  ASSERT_TRUE(reader.ExitForm(0));
  EXPECT_EQ(reader.Offset(), data.size());
  EXPECT_EQ(reader.PeekTag(), 0u);
}

TEST(IffReader, TooSmallFormStillEndsTheWalk) {
  // A form whose size does not even cover its type: the walk inside it ends
  // at once and leaving it still moves forward.
  const Bytes data = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'D', 'A', 'T', 'A'};
  CIffReader reader(data);
  ASSERT_TRUE(reader.EnterForm(0));
  EXPECT_TRUE(reader.AtEndOfBlock());
  EXPECT_EQ(reader.PeekTag(), 0u);
  ASSERT_TRUE(reader.ExitForm(0));
  // The end is 8 header bytes plus the declared size of 0, which lies before the four type
  // letters.
  EXPECT_EQ(reader.Offset(), 8u);
}

// A header needs eight bytes, four for the tag and four for the size. Six are not enough even
// though the tag matches, and the cursor stays put.
TEST(IffReader, TruncatedHeadersAreNotEntered) {
  const Bytes data = {'C', 'O', 'D', 'E', 0, 0};
  CIffReader reader(data);
  EXPECT_FALSE(reader.EnterChunk(kCode));
  EXPECT_FALSE(reader.IsForm(0));
  EXPECT_EQ(reader.Offset(), 0u);
}

}  // namespace
