// Custom house designs from the server (0xD8) in their four forms, the
// property list and its notice (0xD6, 0xDC), object flags (0xC4) and the two
// serial lists (0x31, 0xDE). Every packet is its own allocation of exactly
// its length.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "core/data_files.h"
#include "core/options.h"
#include "net/house_design.h"
#include "handlers/packet_handlers.h"
#include "net/shards.h"
#include "tests/net/item_fixture.h"
#include "tests/support/multi_writers.h"
#include "tests/support/process_helpers.h"
#include "tests/support/shown_messages.h"
#include "tools/house_designer.h"
#include "windows/item_props.h"
#include "world/multi.h"
#include "world/multicache.h"
#include "world/properties.h"
#include "world/targeting.h"

namespace {

using namespace itemtest;
using testsupport::MultiTile;
using Records = std::vector<HouseDesignComponent>;

// compressBound gives the worst-case size, which compress2 then overwrites with the real one.
// Trimming to it matters because callers build their packed-size fields from this buffer's length.
Bytes Compress(const Bytes& plain) {
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, plain.data(), static_cast<uLong>(plain.size()), 9), Z_OK);
  out.resize(size);
  return out;
}

// One form-3 plane: its header and compressed bytes (padded with zeros to
// `packedSize` when given; zlib ignores bytes after the stream's end).
Bytes Plane(uint8_t kind, uint8_t level, const Bytes& plain, size_t packedSize = 0,
            size_t plainSize = 0) {
  Bytes packed = Compress(plain);
  if (packedSize > packed.size()) packed.resize(packedSize, 0);
  // A nonzero `plainSize` makes the header claim a size other than the real one. Both sizes are
  // 12-bit fields, so 0xFFF is the largest that survives the packing below.
  const size_t ulen = plainSize ? plainSize : plain.size();
  const size_t clen = packed.size();
  // The second and third bytes hold the low eight bits of the plain and packed sizes. The fourth
  // holds their upper four bits, plain in the high half and packed in the low half.
  Bytes out{static_cast<uint8_t>(kind << 4 | level), static_cast<uint8_t>(ulen),
            static_cast<uint8_t>(clen),
            static_cast<uint8_t>((ulen >> 8) << 4 | (clen >> 8 & 0x0F))};
  out.insert(out.end(), packed.begin(), packed.end());
  return out;
}

// Puts the plane count byte in front of the planes. An explicit `count` lets a packet announce
// more planes than it carries, as the last design case does with 9 for one plane.
Bytes Planes(const std::vector<Bytes>& planes, int count = -1) {
  Bytes out{static_cast<uint8_t>(count < 0 ? planes.size() : count)};
  for (const Bytes& p : planes) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Graphic high byte first, then offsets as two's complement bytes, so a dy of -2 goes out as 0xFE
// and must be read back as signed.
Bytes Record5(uint16_t g, int8_t dx, int8_t dy, int8_t dz) {
  return {uint8_t(g >> 8), uint8_t(g), uint8_t(dx), uint8_t(dy), uint8_t(dz)};
}
// The kind-1 layout has no z byte; the height comes from the plane's level, so the same record
// stands at 27 in a level 2 plane and at 67 in a level 8 one.
Bytes Record4(uint16_t g, int8_t dx, int8_t dy) {
  return {uint8_t(g >> 8), uint8_t(g), uint8_t(dx), uint8_t(dy)};
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Grid cells of u16 graphics.
Bytes Grid(std::initializer_list<uint16_t> cells) {
  // Cells carry no offsets: the position follows from the index alone, column by column with y
  // running first. A cell of 0 adds no component but still takes up its place.
  Bytes out;
  for (uint16_t g : cells) {
    out.push_back(uint8_t(g >> 8));
    out.push_back(uint8_t(g));
  }
  return out;
}

// `dataLength` sets the packet's inner length field apart from the bytes really appended; -1
// writes the true size. Claiming 500 for five bytes tests that the reader stops at the end of the
// packet.
Bytes D8(uint8_t form, uint8_t reply, uint32_t serial, uint32_t revision, uint16_t count,
         const Bytes& data, int dataLength = -1) {
  Body b;
  b.u8(form).u8(reply).u32(serial).u32(revision).u16(count);
  b.u16(static_cast<uint16_t>(dataLength < 0 ? data.size() : dataLength));
  b.b.insert(b.b.end(), data.begin(), data.end());
  return Packet(0xD8, b);
}

// Expected as record 0 of an applied design, even one whose data fails to unpack. Its graphic 1
// goes to the house itself, so it is not among the standing components.
constexpr HouseDesignComponent kPlaceholder{1, 0, 0, 0, 0};

class HousePacketTest : public ItemPacketTest {
 protected:
  // The order matters: the multi files must be written and mapped before SetMulti, which takes the
  // house's components from entry 0. That entry's tiles give the footprint that the grid planes
  // are measured against.
  void SetUp() override {
    ItemPacketTest::SetUp();
    SetIntOption(u"HouseCacheSize", 300);
    CMulticache::Clear();
    // Footprint: x -2..2, y -1..3.
    ASSERT_TRUE(testsupport::WriteMultiFiles(
        dir_.File("multi.idx"), dir_.File("multi.mul"),
        {{{500, 0, 0, 0, 1}, {600, -2, -1, 0, 1}, {601, 2, 3, 0, 1}}, {}}));
    ASSERT_TRUE(MapDataFile(kSlotMultiIdx, dir_.File("multi.idx").c_str()));
    ASSERT_TRUE(MapDataFile(kSlotMulti, dir_.File("multi.mul").c_str()));
    house_ = CreateItem(kHouse, 0x0EED, 0);
    house_->SetMulti({int16_t(kCentreX), int16_t(kCentreY), 0}, 0);
    ASSERT_NE(house_->multiComponents, nullptr);
  }
  // The design cache and the two data slots are shared by the whole process, so they are emptied
  // here before the next test builds its own.
  void TearDown() override {
    CMulticache::Clear();
    MapDataFile(kSlotMultiIdx, nullptr);
    MapDataFile(kSlotMulti, nullptr);
    ItemPacketTest::TearDown();
  }
  // An empty result means no design is cached. An applied design without records still returns the
  // placeholder, so the two outcomes can be told apart.
  static Records Cached(uint32_t serial = kHouse) {
    const CHouseDesign* d = CMulticache::Find(serial);
    return d ? d->components : Records{};
  }
  static constexpr uint32_t kHouse = 0x40000500;
  // Destroyed only after TearDown has run, so the multi files still exist while their slots are
  // being reset.
  testsupport::TempDir dir_;
  CItem* house_ = nullptr;
};

TEST_F(HousePacketTest, PlaneHeaderAndLevelTable) {
  // 0x21 0x10 0x08 0x12: kind 2, level 1, 0x110 bytes plain, 0x208 packed.
  Bytes cells(0x110, 0);
  // Cells are big-endian, so cell 0's graphic 0x10 sits in byte 1. The 0x110 bytes make 136 cells,
  // and the 134 left at zero must add nothing.
  cells[1] = 0x10;        // cell 0: (min x + 1, min y + 1)
  cells[5 * 2 + 1] = 0x11;  // cell 5: four cells a column (y 0..3), so column 1, y 1
  const Bytes plane = Plane(2, 1, cells, 0x208);
  // Both sizes exceed 0xFF so that the last byte, 0x12, shows which half belongs to which: 1 from
  // the plain 0x110, 2 from the packed 0x208.
  ASSERT_EQ(Bytes(plane.begin(), plane.begin() + 4), (Bytes{0x21, 0x10, 0x08, 0x12}));
  HandleHouseDesignPacket(D8(3, 0, kHouse, 1, 10, Planes({plane})));
  EXPECT_EQ(Cached(), (Records{kPlaceholder, {0x10, 0, -1, 0, 7}, {0x11, 0, 0, 1, 7}}));

  // Levels 1 to 4 rise by 20 from 7, and 5 to 8 repeat them: level 6 gives 27, just as level 2
  // does. Level 0 and the out-of-range 9 give 0.
  const std::pair<uint8_t, int16_t> levels[] = {{0, 0}, {1, 7}, {2, 27}, {3, 47}, {4, 67},
                                                {5, 7}, {6, 27}, {7, 47}, {8, 67}, {9, 0}};
  for (auto [level, z] : levels) EXPECT_EQ(PlaneLevelZ(level), z) << int(level);
}

// One packet and its result. With `applied` false nothing may be cached and `expected` is not
// looked at; otherwise `expected` includes the placeholder.
struct DesignCase {
  const char* name;
  uint8_t form;
  uint16_t count;
  Bytes data;
  int dataLength;  // -1: the data's size
  bool applied;
  Records expected;
};

std::vector<DesignCase> DesignCases() {
  const Bytes twoRecords = Cat({Record5(0x100, 1, -2, 3), Record5(0x101, -1, 0, -5)});
  Bytes zlibForm;
  {
    const Bytes packed = Compress(twoRecords);
    // Form 1 data opens with two big-endian 16-bit sizes, plain and then packed. Both high bytes
    // can be 0 here, since ten plain bytes pack into far fewer than 256.
    zlibForm = {0, uint8_t(twoRecords.size()), 0, uint8_t(packed.size())};
    zlibForm.insert(zlibForm.end(), packed.begin(), packed.end());
  }
  Bytes corrupt = zlibForm;
  // The flipping starts after the four size bytes, so the sizes stay valid and only unpacking
  // fails: the zlib header byte 0x78 becomes 0x22, which no longer names the deflate method.
  for (size_t i = 4; i < corrupt.size(); ++i) corrupt[i] ^= 0x5A;
  Bytes pastPacket = zlibForm;
  pastPacket[3] = static_cast<uint8_t>(pastPacket[3] + 1);  // one byte more than arrived
  Bytes bad = Plane(0, 0, Record5(0x402, 0, 0, 0));
  for (size_t i = 4; i < bad.size(); ++i) bad[i] ^= 0x5A;
  const Bytes good = Plane(1, 2, Record4(0x300, 1, 1));
  Bytes tooLong = Plane(0, 0, Record5(0x400, 0, 0, 0));
  tooLong[3] |= 0x0F;  // 0xF00 more compressed bytes than arrived
  Bytes zeroSize = Plane(0, 0, Record5(0x401, 0, 0, 0));
  // Clears all 12 bits of the plain size and leaves the packed size intact. The reader can then
  // still step over this plane to the good one behind it.
  zeroSize[1] = 0;
  zeroSize[3] &= 0x0F;
  const Records plane1{kPlaceholder, {0x300, 0, 1, 1, 27}};
  // In the short form 0 case, seven bytes serve three records: five fill the first, 02 01 gives
  // only the graphic 0x201, and the third stays empty. On level 0 a column runs from y -1 to 4,
  // six cells, so the seventh cell starts at x -1. On level 1 it runs from y 0 to 3, so the fifth
  // cell starts at x 0. Forms 0 and 2 keep empty records up to the count, while planes end the
  // list at the last record written.
  return {
      {"form 2, no records", 2, 0, {}, -1, true, {kPlaceholder}},
      {"form 2 keeps the count's empty records", 2, 2, {}, -1, true,
       {kPlaceholder, {}, {}}},
      {"form 0 short: missing fields read 0", 0, 3,
       Cat({Record5(0x200, 2, 3, -4), Bytes{0x02, 0x01}}), -1, true,
       {kPlaceholder, {0x200, 0, 2, 3, -4}, {0x201, 0, 0, 0, 0}, {}}},
      {"form 0 length past the packet is cut", 0, 1, Record5(0x202, 1, 1, 1), 500, true,
       {kPlaceholder, {0x202, 0, 1, 1, 1}}},
      {"form 1", 1, 2, zlibForm, -1, true,
       {kPlaceholder, {0x100, 0, 1, -2, 3}, {0x101, 0, -1, 0, -5}}},
      {"form 1 corrupt", 1, 2, corrupt, -1, true, {kPlaceholder}},
      {"form 1 compressed length past the packet", 1, 2, pastPacket, -1, true, {kPlaceholder}},
      {"form 4 applies nothing", 4, 0, {}, -1, false, {}},
      {"kind 0 keeps its z, kind 1 takes the level's", 3, 5,
       Planes({Plane(0, 0, Record5(0x500, -1, 2, 9)), Plane(1, 8, Record4(0x501, 0, 1))}), -1,
       true, {kPlaceholder, {0x500, 0, -1, 2, 9}, {0x501, 0, 0, 1, 67}}},
      {"grid of level 0 reaches max y + 1", 3, 10,
       Planes({Plane(2, 0, Grid({1, 2, 3, 4, 5, 6, 7}))}), -1, true,
       {kPlaceholder, {1, 0, -2, -1, 0}, {2, 0, -2, 0, 0}, {3, 0, -2, 1, 0}, {4, 0, -2, 2, 0},
        {5, 0, -2, 3, 0}, {6, 0, -2, 4, 0}, {7, 0, -1, -1, 0}}},
      {"grid of level 1 starts one in and stops at max y", 3, 10,
       Planes({Plane(2, 1, Grid({1, 0, 0, 0, 5}))}), -1, true,
       {kPlaceholder, {1, 0, -1, 0, 7}, {5, 0, 0, 0, 7}}},
      {"a failing plane is skipped", 3, 5, Planes({bad, good}), -1, true,
       plane1},
      {"a plane of size 0 fails", 3, 5, Planes({zeroSize, good}), -1, true, plane1},
      {"kind 3 is skipped", 3, 5, Planes({Plane(3, 0, Record5(0x600, 0, 0, 0)), good}), -1, true,
       plane1},
      {"a plane past the data ends the planes", 3, 5, Planes({good, tooLong, good}), -1, true,
       plane1},
      {"more cells than the count stop there", 3, 2,
       Planes({Plane(2, 0, Grid({1, 2, 3, 4, 5}))}), -1, true,
       {kPlaceholder, {1, 0, -2, -1, 0}, {2, 0, -2, 0, 0}}},
      {"records beyond the count are not written", 3, 1,
       Planes({Plane(1, 0, Cat({Record4(0x700, 0, 0), Record4(0x701, 0, 0)}))}), -1, true,
       {kPlaceholder, {0x700, 0, 0, 0, 0}}},
      {"a plane count past the data", 3, 5, Planes({good}, 9), -1, true, plane1},
  };
}

TEST_F(HousePacketTest, DesignForms) {
  for (const DesignCase& c : DesignCases()) {
    SCOPED_TRACE(c.name);
    // Without this, a design left by the previous case would hide a packet that was not applied.
    // The house itself is not reset: the level 0 grid must start at x -2 although the design
    // before it only stands at x -1 and 0.
    CMulticache::Clear();
    HandleHouseDesignPacket(D8(c.form, 0, kHouse, 7, c.count, c.data, c.dataLength));
    const CHouseDesign* d = CMulticache::Find(kHouse);
    ASSERT_EQ(d != nullptr, c.applied);
    if (!d) continue;
    EXPECT_EQ(d->revision, 7u);
    EXPECT_EQ(d->components, c.expected);
    // The design stands on the house: record 0 sets its own graphic.
    EXPECT_EQ(house_->graphic, 1);
    // Record 0 is the house's own graphic, hence the minus one. Empty records count as components
    // too: the form 2 case with two of them expects 2.
    EXPECT_EQ(house_->multiComponents->Count(), static_cast<int32_t>(c.expected.size()) - 1);
  }
}

TEST_F(HousePacketTest, OtherObjectsAndCutHeaders) {
  // A house without a component list gets only the placeholder from planes.
  CItem* bare = CreateItem(0x40000600, 0x0EED, 0);
  bare->PlaceAt({int16_t(kCentreX + 3), int16_t(kCentreY), 0});
  // The kind-1 record carries its own offsets and needs no footprint to be placed, yet it must be
  // left out as well when the house has no components.
  HandleHouseDesignPacket(
      D8(3, 0, bare->serial, 2, 5, Planes({Plane(1, 1, Record4(0x300, 1, 1))})));
  EXPECT_EQ(Cached(bare->serial), Records{kPlaceholder});

  // A mobile's serial, an unknown serial and a cut header change nothing.
  CMobile* mobile = MakeMobile(0x00000777);
  HandleHouseDesignPacket(D8(2, 0, mobile->serial, 2, 0, {}));
  HandleHouseDesignPacket(D8(2, 0, 0x40009999, 2, 0, {}));
  // A header cut anywhere before the data is dropped.
  const Bytes whole = D8(2, 0, kHouse, 2, 0, {});
  // Starts at 3, the id and length alone, and goes up to one byte short of the full header.
  for (size_t keep = 3; keep < whole.size(); ++keep) {
    Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
    // The length at offset 1 is rewritten to match the cut, so the handler gets a consistent short
    // packet and not a length that runs past the buffer.
    StoreHostU16(cut.data() + 1, static_cast<uint16_t>(keep));
    HandleHouseDesignPacket(cut);
  }
  // The single entry is the bare house's design from the start of this test.
  EXPECT_EQ(CMulticache::Size(), 1u);
  EXPECT_EQ(CMulticache::Find(kHouse), nullptr);

  // A new design replaces the cached one.
  HandleHouseDesignPacket(D8(0, 0, kHouse, 3, 1, Record5(0x10, 0, 0, 0)));
  HandleHouseDesignPacket(D8(0, 0, kHouse, 4, 1, Record5(0x11, 0, 0, 0)));
  // The bare house plus one entry for this house, although two designs were sent for it.
  EXPECT_EQ(CMulticache::Size(), 2u);
  EXPECT_EQ(CMulticache::Find(kHouse)->revision, 4u);
  EXPECT_EQ(Cached()[1].graphic, 0x11);
}

// Offsets are signed but travel as raw two's complement: an x of -3 is written as 0xFFFD and must
// come back as -3.
Bytes BF20(uint32_t serial, uint8_t type, uint16_t graphic, int16_t x, int16_t y, int8_t z) {
  return Packet(0xBF, Body().u16(0x20).u32(serial).u8(type).u16(graphic).u16(uint16_t(x))
                          .u16(uint16_t(y)).u8(uint8_t(z)));
}

TEST_F(HousePacketTest, DesignerCommands) {
  // Type 4 begins designing, 1 and 2 add and remove single components at
  // signed offsets, 5 ends designing on the server's word.
  CHouseDesigner::ResetForTests();
  HandleExtendedCommandPacket(BF20(kHouse, 4, 0, 0, 0, 0));
  EXPECT_EQ(CHouseDesigner::DesignedHouseSerial(), kHouse);
  EXPECT_EQ(CHouseDesigner::GetTool(), 6);
  HandleExtendedCommandPacket(BF20(kHouse, 1, 1234, -3, 4, -5));
  EXPECT_NE(house_->multiComponents->Find(-3, 4, -5, 1234), nullptr);
  HandleExtendedCommandPacket(BF20(kHouse, 2, 1234, -3, 4, -5));
  EXPECT_EQ(house_->multiComponents->Find(-3, 4, -5, 1234), nullptr);
  // Types 6 and 0 must not end the session begun by type 4, so the designed serial has to stay the
  // same.
  for (uint8_t ignored : {uint8_t(6), uint8_t(0)}) {
    HandleExtendedCommandPacket(BF20(kHouse, ignored, 1234, -3, 4, -5));
    EXPECT_EQ(CHouseDesigner::DesignedHouseSerial(), kHouse);
  }
  HandleExtendedCommandPacket(BF20(kHouse, 5, 0, 0, 0, 0));
  EXPECT_EQ(CHouseDesigner::DesignedHouseSerial(), 0u);
  EXPECT_EQ(CHouseDesigner::GetTool(), -1);
  CHouseDesigner::ResetForTests();

  // A mobile's serial does nothing.
  CMobile* mobile = MakeMobile(0x00000777);
  // The designer was reset just above, so a serial of 0 shows that this command began nothing.
  HandleExtendedCommandPacket(BF20(mobile->serial, 4, 0, 0, 0, 0));
  EXPECT_EQ(CHouseDesigner::DesignedHouseSerial(), 0u);

  // Type 3 removes the components at a negative offset and places the house again.
  ASSERT_EQ(house_->multiComponents->Count(), 2);
  HandleExtendedCommandPacket(BF20(kHouse, 3, 0, 1, 1, 0));  // nothing there
  EXPECT_EQ(house_->multiComponents->Count(), 2);
  HandleExtendedCommandPacket(BF20(kHouse, 3, 0, -2, -1, 0));
  ASSERT_EQ(house_->multiComponents->Count(), 1);
  const MultiComponentNode* left = house_->multiComponents->head;
  EXPECT_EQ(left->dx, 2);
  // A component's world position is the house's position plus its offset, here (2, 3). The house
  // itself must not move when it is placed again.
  EXPECT_EQ(left->object->x, kCentreX + 2);
  EXPECT_EQ(left->object->y, kCentreY + 3);
  EXPECT_EQ(house_->x, kCentreX);
}

// ---- property lists ------------------------------------------------------------------

Bytes D6(uint16_t form, uint32_t serial, uint32_t revision, const Bytes& lines) {
  Body b;
  b.u16(form).u32(serial).u8(0).u8(0).u32(revision);
  // No end marker is added. A case that wants one appends four zero bytes, a message number of 0,
  // itself.
  b.b.insert(b.b.end(), lines.begin(), lines.end());
  return Packet(0xD6, b);
}
Bytes Line(uint32_t cliloc, const std::u16string& text, int extraByte = -1) {
  Body b;
  // The length counts bytes, not characters: "ab" gives 4, and with an extra byte 5. That odd
  // length is the one whose last byte must be dropped.
  const size_t bytes = text.size() * 2 + (extraByte >= 0 ? 1 : 0);
  b.u32(cliloc).u16(static_cast<uint16_t>(bytes));
  for (char16_t c : text) b.u8(uint8_t(c)).u8(uint8_t(c >> 8));  // as stored
  if (extraByte >= 0) b.u8(uint8_t(extraByte));
  return b.b;
}

class PropertyPacketTest : public ItemPacketTest {
 protected:
  // The property lists, the request queue and the mode are process-wide, so the same resets run
  // before and after each test.
  void SetUp() override {
    ItemPacketTest::SetUp();
    ClearPropertyCache();
    PurgePropertyLists(1u << 30);
    g_PropertyRequestProtocol = 0;
    ItemPropsMode = 0;
  }
  void TearDown() override {
    ClearPropertyCache();
    PurgePropertyLists(1u << 30);
    g_PropertyRequestProtocol = 0;
    ItemPropsMode = 0;
    // Switched off here as well, in case a test leaves early with debug messages still on.
    g_Config.runtimeDebugMsg = false;
    ItemPacketTest::TearDown();
  }
  // A list that does not exist and one without entries both come back empty, and an entry without
  // arguments reads as an empty text.
  static std::vector<std::pair<int32_t, std::u16string>> Entries(uint32_t serial) {
    std::vector<std::pair<int32_t, std::u16string>> out;
    auto it = PropertyLists().find(static_cast<int32_t>(serial));
    if (it == PropertyLists().end() || !it->second) return out;
    for (const PropertyEntry& e : it->second->entries)
      out.emplace_back(e.cliloc, e.arguments ? *e.arguments : u"");
    return out;
  }
  static constexpr uint32_t kSword = 0x40000010;
};

TEST_F(PropertyPacketTest, ListForms) {
  using Lines = std::vector<std::pair<int32_t, std::u16string>>;
  const std::u16string long600(600, u'x');
  struct Case {
    const char* name;
    uint16_t form;
    Bytes lines;
    Lines expected;
  };
  // In the cut case the second text is "weight", a tab and "6", 16 bytes, of which 13 arrive. The
  // whole line is dropped, not shortened. The four bytes 0 1 2 3 likewise form a message number
  // with no length behind it.
  const Case cases[] = {
      {"form 0", 0, Cat({Line(1050045, u"a\tb"), Line(1060658, u""), Bytes{0, 0, 0, 0}}),
       {{1050045, u"a\tb"}, {1060658, u""}}},
      {"form 1 without the end marker", 1, Line(1042971, u"\u00e9t\u00e9"),
       {{1042971, u"\u00e9t\u00e9"}}},
      {"texts are cut at 511 characters", 0, Line(1042971, long600),
       {{1042971, std::u16string(511, u'x')}}},
      {"an odd length drops its last byte", 0, Line(1042971, u"ab", 0x41), {{1042971, u"ab"}}},
      {"a cut line ends the list", 0,
       [] {
         Bytes b = Cat({Line(1050045, u"name"), Line(1060658, u"weight\t6")});
         b.resize(b.size() - 3);
         return b;
       }(),
       {{1050045, u"name"}}},
      {"a message number without a length", 0, Cat({Line(1050045, u"n"), Bytes{0, 1, 2, 3}}),
       {{1050045, u"n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with an old list and a queued request. The checks then prove that the
    // packet replaced the list rather than adding to it, and that it settled the request.
    InsertPropertyList(kSword, 1, 999, u"old");
    QueuePropertyRequest(kSword);
    HandlePropertyListPacket(D6(c.form, kSword, 2, c.lines));
    EXPECT_EQ(Entries(kSword), c.expected);
    EXPECT_EQ(PendingPropertyRequests().count(kSword), 0u);
  }
  // Form 2 is ignored whole.
  InsertPropertyList(kSword, 1, 999, u"old");
  QueuePropertyRequest(kSword);
  HandlePropertyListPacket(D6(2, kSword, 2, Line(1050045, u"x")));
  // The old entry and the queued request must both survive, so the item's properties can still be
  // asked for.
  EXPECT_EQ(Entries(kSword), (Lines{{999, u"old"}}));
  EXPECT_EQ(PendingPropertyRequests().count(kSword), 1u);
}

TEST_F(PropertyPacketTest, DebugMessagesShowTheFormattedLine) {
  testsupport::PrepareShownMessages();
  g_Config.runtimeDebugMsg = true;
  HandlePropertyListPacket(D6(0, kSword, 2, Line(1050045, u"x")));
  // Without a message table the text is the table's error text; it is shown
  // in hue 33, font 3.
  EXPECT_EQ(testsupport::ShownMessagesStartingWith("ShowSystemMessageWide:33:3:"), 1u);
  g_Config.runtimeDebugMsg = false;
  // The second list arrives with debugging off. The count stays at 1 from the first packet, and
  // the shorter prefix would catch a message in any hue or font.
  HandlePropertyListPacket(D6(0, kSword, 3, Line(1050045, u"x")));
  EXPECT_EQ(testsupport::ShownMessagesStartingWith("ShowSystemMessageWide:"), 1u);
}

Bytes DC(uint32_t serial, uint32_t revision) { return Packet(0xDC, Body().u32(serial).u32(revision)); }

TEST_F(PropertyPacketTest, RevisionNoticeRequestsByMode) {
  CreateItem(kSword, 0x0F5E, 0)->PlaceAt({int16_t(kCentreX + 1), int16_t(kCentreY), 0});
  InsertPropertyList(kSword, 5, 1050045, u"x");
  // A notice with the revision already held queues nothing, but it still sets the request protocol
  // to 1.
  HandlePropertyRevisionPacket(DC(kSword, 5));
  EXPECT_EQ(g_PropertyRequestProtocol, 1);
  EXPECT_TRUE(PendingPropertyRequests().empty());
  HandlePropertyRevisionPacket(DC(kSword, 6));
  EXPECT_EQ(PendingPropertyRequests().count(kSword), 1u);
  // Empties the queue first, so that finding it empty after the mode 3 notice is due to the mode.
  DropPropertyRequest(kSword);
  // Mode 3 marks the placed item's list stale instead of queueing.
  ItemPropsMode = 3;
  HandlePropertyRevisionPacket(DC(kSword, 6));
  EXPECT_TRUE(PendingPropertyRequests().empty());
  EXPECT_TRUE(IsPropertyListStale(kSword));
  // A cut notice changes nothing.
  ItemPropsMode = 0;
  g_PropertyRequestProtocol = 0;
  Bytes cut = DC(0x40000011, 1);
  // Five bytes cannot hold both the serial and the revision. The protocol was set back to 0 above,
  // so even a partly handled notice would show.
  cut.resize(5);
  HandlePropertyRevisionPacket(cut);
  EXPECT_EQ(g_PropertyRequestProtocol, 0);
  EXPECT_TRUE(PendingPropertyRequests().empty());
}

// ---- object flags and serial lists ---------------------------------------------------

Bytes C4(uint32_t serial, uint8_t flag) { return Packet(0xC4, Body().u32(serial).u8(flag)); }

TEST_F(PropertyPacketTest, ObjectFlags) {
  ShardEntry entry;
  // The handler reaches the set of flagged serials through this global. It points at a local here
  // and has to be cleared before the test returns.
  g_CurrentShardEntry = &entry;
  CreateItem(0x40000001, 0x0EED, 0)->PlaceAt({int16_t(kCentreX), int16_t(kCentreY), 0});
  CreateItem(0x40000002, 0x0EED, 0)->PlaceAt({int16_t(kCentreX), int16_t(kCentreY), 0});
  HandleObjectFlagPacket(C4(0x40000001, 1));
  // Any nonzero value is meant to set the flag, so 5 works like 1.
  HandleObjectFlagPacket(C4(0x40000002, 5));
  HandleObjectFlagPacket(C4(0x40000003, 1));  // unknown: nothing
  EXPECT_EQ(entry.objectFlags, (std::set<uint32_t>{0x40000001, 0x40000002}));
  HandleObjectFlagPacket(C4(0x40000001, 0));
  EXPECT_EQ(entry.objectFlags, (std::set<uint32_t>{0x40000002}));
  Bytes cut = C4(0x40000002, 0);
  // This leaves out the flag byte. Since 0x40000002 is in the set, reading the missing flag as 0
  // would remove it and be noticed.
  cut.resize(5);
  HandleObjectFlagPacket(cut);
  EXPECT_EQ(entry.objectFlags, (std::set<uint32_t>{0x40000002}));
  // With flag 0, the serial 0xFFFFFFFF stands for all objects and empties the set, though it names
  // no item itself.
  HandleObjectFlagPacket(C4(0xFFFFFFFFu, 0));
  EXPECT_TRUE(entry.objectFlags.empty());
  g_CurrentShardEntry = nullptr;
}

Bytes SerialList(uint8_t id, uint8_t count, const std::vector<uint32_t>& serials,
                 size_t entryBytes) {
  Body b;
  // The leading four bytes are not part of the list. Being nonzero, they would show up in the
  // comparison if they were read as a serial.
  b.u32(0xAAAAAAAA).u8(count);
  for (uint32_t s : serials) {
    b.u32(s);
    // Entries of 0x31 are five bytes long, a serial and one more byte. Stepping by four would
    // garble each serial after the first.
    if (entryBytes == 5) b.u8(0x7F);
  }
  return Packet(id, b);
}

TEST_F(PropertyPacketTest, SerialLists) {
  struct Case {
    uint8_t id;
    uint8_t count;
    std::vector<uint32_t> present, expected;
  };
  // The result is the smaller of the announced count and the entries present: 200 announced with
  // three sent gives three, 1 announced with two sent gives one.
  const Case cases[] = {
      {0xDE, 2, {11, 12}, {11, 12}},
      {0xDE, 0, {}, {}},
      {0xDE, 200, {21, 22, 23}, {21, 22, 23}},
      {0xDE, 1, {31, 32}, {31}},
      {0x31, 2, {41, 42}, {41, 42}},
      {0x31, 0, {}, {}},
      {0x31, 9, {51}, {51}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + ":" + std::to_string(c.count));
    // Both lists start with a 99 that must disappear, so a count of 0 has to empty the list and
    // not leave it as it was.
    TargetSerialListA() = {99};
    TargetSerialListB() = {99};
    if (c.id == 0xDE) {
      HandleSerialListAPacket(SerialList(0xDE, c.count, c.present, 4));
      EXPECT_EQ(TargetSerialListA(), c.expected);

    } else {
      HandleSerialListBPacket(SerialList(0x31, c.count, c.present, 5));
      EXPECT_EQ(TargetSerialListB(), c.expected);

    }
  }
  // A half entry is not taken.
  Bytes half = SerialList(0xDE, 2, {61, 62}, 4);
  // Two entries take eight bytes. With seven left, only 61 is whole, and the length field is then
  // corrected to match.
  half.resize(half.size() - 1);
  StoreHostU16(half.data() + 1, static_cast<uint16_t>(half.size()));
  HandleSerialListAPacket(half);
  EXPECT_EQ(TargetSerialListA(), (std::vector<uint32_t>{61}));
  // These lists are global, so they are left empty for the tests that follow.
  TargetSerialListA().clear();
  TargetSerialListB().clear();
}

}  // namespace
