// The hardware-metrics report: 0xD9 and "metrics.txt" from a fixed record,
// the harvest over a fixture /proc and /sys tree and an in-memory store, the
// readers of the probe texts, and the hourly send on a fake calendar.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/options.h"
#include "net/connection.h"
#include "net/packets.h"
#include "net/shards.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/registry.h"
#include "services/metrics.h"
#include "tests/support/login_reset.h"
#include "tests/support/process_helpers.h"

namespace {

using Bytes = std::vector<uint8_t>;
// The tests seed and read back HarvestStage, UniqueInstanceId and LastHarvestTime under this key,
// so it must match the key the harvest and the hourly send use.
constexpr std::string_view kMakerKey = "SOFTWARE\\Kestry Worlds Online";

// Returns a view, not a copy, so the text must outlive the reader's call. A temporary string
// passed inside one expression lives long enough.
std::span<const uint8_t> B(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Seconds handed out as the current time. Tests move it forward by hand, and SetUp puts it back.
int64_t g_calendar = 1'700'000'000;
int64_t FakeCalendar() { return g_calendar; }

// Writes the most significant byte first: 0x3E92 at width 4 becomes 00 00 3E 92. There is no
// bounds check, so b must already hold at + width bytes.
void PutBE(Bytes& b, size_t at, uint64_t v, size_t width) {
  for (size_t i = 0; i < width; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * (width - 1 - i)));
}
// Texts go low byte first, unlike the numbers: 'i' becomes 69 00. No terminator is written; the
// caller's zero-filled buffer supplies it.
void PutUnitsLE(Bytes& b, size_t at, std::u16string_view units) {
  for (size_t i = 0; i < units.size(); ++i) {
    b[at + 2 * i] = static_cast<uint8_t>(units[i]);
    b[at + 2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
  }
}

// Copies at most N - 1 units into a cleared array, so a longer text is cut and the last unit stays
// zero. Tests rely on that zero when they read a field through data().
template <size_t N>
void SetUnits(std::array<char16_t, N>& out, std::u16string_view text) {
  out.fill(u'\0');
  std::copy_n(text.begin(), std::min(text.size(), N - 1), out.begin());
}

// Fields not set here, such as the DirectX version, keep the record's defaults, which the packet
// and text tests expect to be zero.
SystemMetricsRecord FixedRecord(uint8_t fileFlags) {
  SystemMetricsRecord r;
  // Four different bytes, so a swapped byte order shows in the packet. The text report prints the
  // same value in decimal, 16909060.
  r.instanceId = 0x01020304;
  r.osMajor = 6;
  r.osMinor = 1;
  r.osBuild = 12;
  r.cpuMaker = 2;
  r.cpuFamily = 6;
  r.cpuModel = 158;
  r.cpuClockMhz = 3600;
  r.cpuQuantity = 8;
  r.memoryMb = 16384;
  r.screenWidth = 1920;
  r.screenHeight = 1080;
  r.colourDepth = 32;
  SetUnits(r.videoDescription, u"i915");
  r.videoVendorId = 0x8086;
  r.videoDeviceId = 0x3E92;
  r.videoMemoryMb = 16;
  r.distribution = 6;
  r.clientRunning = 2;
  r.clientsInstalled = 2;
  r.fileFlags = fileFlags;
  SetUnits(r.language, u"enu");
  return r;
}

class MetricsTest : public ::testing::Test {
 protected:
  // Runs before each test. The store is switched to memory before it is cleared and before the
  // option is set, and the shared record is copied last so that TearDown can put it back.
  void SetUp() override {
    platform::SetRegistryInMemory(true);
    platform::ClearRegistryMemory();
    platform::SetCalendarSource(&FakeCalendar);
    g_calendar = 1'700'000'000;
    SetMetricsProbeRoot(tree_.Path());
    platform::GetDisplay();
    platform::GetHeadlessDisplay()->SetDesktopSize(1024, 768);
    platform::GetHeadlessDisplay()->SetDesktopBitsPerPixel(32);
    SetBoolOption(u"CollectMetrics", true);
    saved_ = GetSystemMetrics();
  }
  // Undoes the process-wide state the tests change. Refusal of writes is lifted before the store
  // is cleared, since a test may end with it still on.
  void TearDown() override {
    GetSystemMetrics() = saved_;
    SetBoolOption(u"CollectMetrics", true);
    platform::SetRegistryRefusesWrites(false);
    platform::ClearRegistryMemory();
    platform::SetCalendarSource(nullptr);
    SetMetricsProbeRoot("/");
    login_test::ResetLoginState();
  }

  // Creates the missing parent directories first. Binary mode keeps the bytes as given, and the
  // temporary stream closes at the end of the statement, so a harvest that follows reads the whole
  // text.
  void Write(const std::string& relative, const std::string& text) {
    const std::filesystem::path path = std::filesystem::path(tree_.Path()) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // Removes the contents but keeps the root directory itself, because SetUp has already handed its
  // path to SetMetricsProbeRoot.
  void ClearTree() {
    for (const auto& e : std::filesystem::directory_iterator(tree_.Path()))
      std::filesystem::remove_all(e.path());
  }

  testsupport::TempDir tree_;
  SystemMetricsRecord saved_;
};

// ---- the report -----------------------------------------------------------------------

TEST_F(MetricsTest, PacketHoldsTheRecordAtItsOffsets) {
  for (uint8_t flags : {uint8_t{0x11}, uint8_t{0x0E}}) {
    // BuildMetricsPacket takes no record, so the shared one has to be filled first. Between the
    // two passes only byte 195 of the expected packet differs.
    GetSystemMetrics() = FixedRecord(flags);
    PacketBuffer p;
    BuildMetricsPacket(p);
    ASSERT_FALSE(p.Failed());
    Bytes expected(268, 0);
    expected[0] = 0xD9;
    expected[1] = 2;
    PutBE(expected, 2, 0x01020304, 4);
    PutBE(expected, 6, 6, 4);
    PutBE(expected, 10, 1, 4);
    PutBE(expected, 14, 12, 4);
    expected[18] = 2;
    PutBE(expected, 19, 6, 4);
    PutBE(expected, 23, 158, 4);
    PutBE(expected, 27, 3600, 4);
    expected[31] = 8;
    PutBE(expected, 32, 16384, 4);
    PutBE(expected, 36, 1920, 4);
    PutBE(expected, 40, 1080, 4);
    PutBE(expected, 44, 32, 4);
    // The two DirectX words. Writing zeros into a zeroed buffer changes nothing, but it keeps the
    // layout readable without a gap from 48 to 52.
    PutBE(expected, 48, 0, 2);
    PutBE(expected, 50, 0, 2);
    // The description owns bytes 52 to 179, which is 64 units. "i915" fills the first 8 bytes and
    // the rest must be zero.
    PutUnitsLE(expected, 52, u"i915");
    PutBE(expected, 180, 0x8086, 4);
    PutBE(expected, 184, 0x3E92, 4);
    PutBE(expected, 188, 16, 4);
    expected[192] = 6;
    expected[193] = 2;
    expected[194] = 2;
    expected[195] = flags;
    PutUnitsLE(expected, 196, u"enu");
    EXPECT_EQ(Bytes(p.Bytes().begin(), p.Bytes().end()), expected);
  }
  // An empty language is 8 zero bytes; the tail is always 64 zero bytes.
  SystemMetricsRecord empty;
  empty.instanceId = 25;
  const auto report = EncodeMetricsReport(empty);
  // The report lacks the leading 0xD9, so its offsets are one lower than the packet's: the low
  // byte of the id is at 5 there and at 4 here.
  EXPECT_EQ(report[4], 25);
  // Report offset 195 is packet offset 196, where the language starts, so this covers both the
  // language and the tail.
  EXPECT_TRUE(std::all_of(report.begin() + 195, report.end(), [](uint8_t b) { return b == 0; }));
}

// The ids the packet test gives in hex appear here in decimal: 0x8086 is 32902 and 0x3E92 is
// 16018.
TEST_F(MetricsTest, TextReportIsByteForByte) {
  const std::string common =
      "Instance Id: 16909060\r\n\r\n"
      "OS Version: 6.1.12\r\n\r\n"
      "CPU Manufacturer: 2\r\n"
      "CPU Family: 6\r\n"
      "CPU Model: 158\r\n"
      "CPU Clock Speed: 3600MHz\r\n"
      "CPU Quantity: 8\r\n\r\n"
      "Physical Memory: 16384MB\r\n\r\n"
      "Desktop Resolution and Color Depth: 1920x1080x32\r\n"
      "DirectX Version: 0.0\r\n"
      "Video Card Description: i915\r\n"
      "Video Card Vendor Id: 32902\r\n"
      "Video Card Device Id: 16018\r\n"
      "Video Card Memory: 16MB\r\n\r\n"
      "Distribution: 6\r\n"
      "Client Running: 2\r\n"
      "Clients Installed: 2\r\n";
  // 0x11 sets bit 0x01, the partial install, and bit 0x10, the DVD drive.
  EXPECT_EQ(FormatMetricsText(FixedRecord(0x11)),
            common +
                "Partial Install: yes\r\n\r\n"
                "Language Preference: enu\r\n\r\n"
                "DVD-ROM drive: yes\r\n");
  // 0x0E sets three bits but neither 0x01 nor 0x10, so both lines must say no. This shows that the
  // other bits do not leak into the answers.
  EXPECT_EQ(FormatMetricsText(FixedRecord(0x0E)),
            common +
                "Partial Install: no\r\n\r\n"
                "Language Preference: enu\r\n\r\n"
                "DVD-ROM drive: no\r\n");
  // Wide texts come out as UTF-8.
  SystemMetricsRecord r = FixedRecord(0);
  SetUnits(r.videoDescription, u"Gr\u00e4fik");
  // The literal is split after \xa4 because 'f' is a hex digit and would otherwise be read as part
  // of the escape.
  EXPECT_NE(FormatMetricsText(r).find("Video Card Description: Gr\xc3\xa4" "fik\r\n"),
            std::string::npos);
}

TEST_F(MetricsTest, TheFileIsWrittenInTheDataRootAndShowsAPartialInstall) {
  login_test::ConfigSandbox sandbox;
  // The pass without the map file must come first, because nothing removes the file once it is
  // made. One byte of content is enough for the install to count as whole.
  for (bool mapPresent : {false, true}) {
    if (mapPresent) std::ofstream("map0.mul") << "x";
    // Harvests into the shared record itself, since IsMetricsFlagSet and WriteMetricsFile take no
    // record of their own.
    HarvestSystemMetrics(GetSystemMetrics());
    EXPECT_EQ(IsMetricsFlagSet(1), !mapPresent);
    WriteMetricsFile();
    std::ifstream in("metrics.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), FormatMetricsText(GetSystemMetrics()));
    EXPECT_NE(text.str().find(mapPresent ? "Partial Install: no\r\n" : "Partial Install: yes\r\n"),
              std::string::npos);
  }
}

// ---- the harvest ------------------------------------------------------------------------

struct HarvestCase {
  // One row of the table. The files are written first, then store runs, then the harvest, and
  // check gets the resulting record; name labels a failure.
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;
  std::function<void()> store;  // prepares the store
  std::function<void(const SystemMetricsRecord&)> check;
};

// The two processors report different clocks, so the test can tell which one is used.
constexpr const char* kIntelCpu =
    "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 158\n"
    "model name\t: Some CPU @ 3.60GHz\ncpu MHz\t\t: 3600.123\n\n"
    "processor\t: 1\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 158\n"
    "cpu MHz\t\t: 800.000\n";
constexpr const char* kAmdCpu =
    "processor\t: 0\nvendor_id\t: AuthenticAMD\ncpu family\t: 23\nmodel\t\t: 113\n"
    "cpu MHz\t\t: 2200.000\n";
// Has neither a vendor_id nor a "cpu MHz" line, so the maker, family and clock must come from
// fallbacks. The four processor lines still give the quantity.
constexpr const char* kArmCpu =
    "processor\t: 0\nBogoMIPS\t: 108.00\nCPU implementer\t: 0x41\n\n"
    "processor\t: 1\nBogoMIPS\t: 108.00\n\nprocessor\t: 2\n\nprocessor\t: 3\n";

TEST_F(MetricsTest, HarvestTable) {
  // Memory is rounded up: 1048576 kB is exactly 1024 MB, while 976563 kB is 1,000,000,512 bytes,
  // about 953.7 MB, and is expected as 956, the next multiple of 4.
  const HarvestCase cases[] = {
      {"a stage left behind",
       {{"proc/meminfo", "MemTotal: 1048576 kB\n"}},
       [] { platform::RegistryWrite(kMakerKey, "HarvestStage", "25"); },
       [](const SystemMetricsRecord& r) {
         // A stage other than 0 in the store stops the harvest before any probe. The stage number
         // becomes the instance id, the memory in the fixture is not read, and the stage stays in
         // the store.
         SystemMetricsRecord only;
         only.instanceId = 25;
         EXPECT_EQ(EncodeMetricsReport(r), EncodeMetricsReport(only));
         EXPECT_EQ(FormatMetricsText(r), FormatMetricsText(only));
         EXPECT_EQ(platform::RegistryRead(kMakerKey, "HarvestStage"), "25");
       }},
      {"a first harvest",
       {},
       [] {},
       [](const SystemMetricsRecord& r) {
         // With no id stored, the current calendar time becomes the id and is saved.
         EXPECT_EQ(r.instanceId, 1'700'000'000u);
         EXPECT_EQ(platform::RegistryRead(kMakerKey, "UniqueInstanceId"), "1700000000");
         // A completed harvest leaves 0 here, which lets the next one run in full.
         EXPECT_EQ(platform::RegistryRead(kMakerKey, "HarvestStage"), "0");
         EXPECT_EQ(r.clientRunning, 2);
         EXPECT_EQ(r.directXMajor, 0);
         // The second harvest keeps the id written by the first.
         g_calendar += 100;
         SystemMetricsRecord again;
         HarvestSystemMetrics(again);
         EXPECT_EQ(again.instanceId, 1'700'000'000u);
       }},
      {"one GiB of memory",
       {{"proc/meminfo", "MemFree: 5 kB\nMemTotal:       1048576 kB\n"}},
       [] {},
       [](const SystemMetricsRecord& r) { EXPECT_EQ(r.memoryMb, 1024u); }},
      {"a billion bytes of memory",
       {{"proc/meminfo", "MemTotal:        976563 kB\n"}},
       [] {},
       [](const SystemMetricsRecord& r) { EXPECT_EQ(r.memoryMb, 956u); }},
      {"60 MB of video memory on 1024x768x32",
       {{"sys/class/drm/card0/device/mem_info_vram_total", "62914560\n"},
        {"sys/class/drm/card0/device/vendor", "0x1002\n"},
        {"sys/class/drm/card0/device/device", "0x67df\n"},
        {"sys/class/drm/card0/device/uevent", "MAJOR=226\nDRIVER=amdgpu\nPCI_ID=1002:67DF\n"}},
       [] {},
       [](const SystemMetricsRecord& r) {
         EXPECT_EQ(r.screenWidth, 1024u);
         EXPECT_EQ(r.screenHeight, 768u);
         EXPECT_EQ(r.colourDepth, 32u);
         // 62914560 bytes is exactly 60 MB, and sizes above 16 MB go up to the next multiple of 8.
         EXPECT_EQ(r.videoMemoryMb, 64u);
         EXPECT_EQ(r.videoVendorId, 0x1002u);
         EXPECT_EQ(r.videoDeviceId, 0x67DFu);
         EXPECT_EQ(std::u16string(r.videoDescription.data()), u"amdgpu");
       }},
      {"no video information",
       {},
       [] {},
       [](const SystemMetricsRecord& r) {
         EXPECT_EQ(std::u16string(r.videoDescription.data()), u"Unknown");
         EXPECT_EQ(r.videoVendorId, 0u);
         // 1024 x 768 at 4 bytes a pixel is 3,145,728 bytes, exactly 3 MB.
         EXPECT_EQ(r.videoMemoryMb, 4u);  // the 3-MB screen surface, rounded to 2 MB
       }},
      {"an Intel family 6",
       {{"proc/cpuinfo", kIntelCpu}, {"proc/sys/kernel/osrelease", "6.1.0-13-amd64\n"}},
       [] {},
       [](const SystemMetricsRecord& r) {
         EXPECT_EQ(r.cpuMaker, 2);
         EXPECT_EQ(r.cpuFamily, 6u);
         EXPECT_EQ(r.cpuModel, 158u);
         // Taken from the first processor's 3600.123 with the fraction dropped; the second one's
         // 800 is ignored.
         EXPECT_EQ(r.cpuClockMhz, 3600u);
         EXPECT_EQ(r.cpuQuantity, 2);
         EXPECT_EQ(r.osMajor, 6u);
         EXPECT_EQ(r.osMinor, 1u);
         // The release is 6.1.0-13-amd64. The build is the third dotted number, so the 13 after
         // the dash does not count.
         EXPECT_EQ(r.osBuild, 0u);
       }},
      {"an AMD family 23",
       {{"proc/cpuinfo", kAmdCpu}},
       [] {},
       [](const SystemMetricsRecord& r) {
         EXPECT_EQ(r.cpuMaker, 3);
         // Families above 15 are packed as 15 in the low four bits and the excess in the high
         // four: 23 - 15 = 8 gives 0x8F.
         EXPECT_EQ(r.cpuFamily, 0x8Fu);
         EXPECT_EQ(r.cpuModel, 113u);
         EXPECT_EQ(r.cpuQuantity, 1);
       }},
      {"a machine without vendor_id",
       {{"proc/cpuinfo", kArmCpu},
        {"sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "1800000\n"}},
       [] {},
       [](const SystemMetricsRecord& r) {
         EXPECT_EQ(r.cpuMaker, 1);
         EXPECT_EQ(r.cpuFamily, 5u);
         EXPECT_EQ(r.cpuModel, 0u);
         // The cpufreq file holds kHz, so 1800000 becomes 1800 MHz.
         EXPECT_EQ(r.cpuClockMhz, 1800u);
         EXPECT_EQ(r.cpuQuantity, 4);
       }},
      {"a DVD drive",
       {{"proc/sys/dev/cdrom/info",
         "CD-ROM information\n\ndrive name:\t\tsr0\nCan read DVD:\t\t1\n"}},
       [] {},
       [](const SystemMetricsRecord& r) { EXPECT_EQ(r.fileFlags & 0x10, 0x10); }},
      {"a CD drive only",
       {{"proc/sys/dev/cdrom/info", "drive name:\t\tsr0\nCan read DVD:\t\t0\n"}},
       [] {},
       [](const SystemMetricsRecord& r) { EXPECT_EQ(r.fileFlags & 0x10, 0); }},
      {"an installed main client",
       {},
       [] { platform::RegistryWrite("SOFTWARE\\Kestry Worlds Online\\Veltra Online", "x", "1"); },
       [](const SystemMetricsRecord& r) { EXPECT_EQ(r.clientsInstalled & 0x06, 0x02); }},
      {"a store that refuses writes",
       {{"proc/meminfo", "MemTotal: 1048576 kB\n"}, {"proc/cpuinfo", kAmdCpu}},
       [] { platform::SetRegistryRefusesWrites(true); },
       [](const SystemMetricsRecord& r) {
         EXPECT_EQ(r.memoryMb, 1024u);
         EXPECT_EQ(r.cpuFamily, 0x8Fu);
         // The harvest still fills the record when nothing can be saved; the id falls back to the
         // calendar time.
         EXPECT_EQ(r.instanceId, 1'700'000'000u);
         EXPECT_FALSE(platform::RegistryRead(kMakerKey, "HarvestStage"));
         EXPECT_FALSE(platform::RegistryRead(kMakerKey, "UniqueInstanceId"));
       }},
  };
  for (const HarvestCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClearTree();
    // Each case starts from a clean state. An earlier case may have left writes refused, values in
    // the store or the calendar moved on by 100 seconds.
    platform::SetRegistryRefusesWrites(false);
    platform::ClearRegistryMemory();
    g_calendar = 1'700'000'000;
    for (const auto& [path, text] : c.files) Write(path, text);
    // Must come after the store is cleared, or the prepared values would be lost, and just before
    // the harvest that reads them.
    c.store();
    SystemMetricsRecord r;
    r.osMajor = 99;  // the harvest starts from a zeroed record
    HarvestSystemMetrics(r);
    c.check(r);
  }
}

TEST_F(MetricsTest, ProbeReaders) {
  const struct {
    std::string_view text;
    uint32_t major, minor, build;
  } releases[] = {{"6.1.0-13-amd64\n", 6, 1, 0},
                  {"5.15.153.1-microsoft-standard-WSL2", 5, 15, 153},
                  {"4.19", 4, 19, 0},
                  {"", 0, 0, 0},
                  {"x.1.2", 0, 0, 0},
                  {"99999999999999999999999.1", 0, 0, 0}};
  // Missing parts read as 0. A text that does not start with a digit, or a number too large to
  // hold, gives 0.0.0 rather than a partial or wrapped version.
  for (const auto& c : releases) {
    const OsVersion v = ParseOsRelease(B(c.text));
    EXPECT_EQ(v.major, c.major) << c.text;
    EXPECT_EQ(v.minor, c.minor) << c.text;
    EXPECT_EQ(v.build, c.build) << c.text;
  }
  EXPECT_EQ(ParseMemTotalBytes(B("MemTotal: 2 kB\n")), 2048u);
  // Twenty nines exceed 64 bits, so there is no value instead of a wrapped one. A unit other than
  // kB and a missing MemTotal line are refused in the same way.
  EXPECT_EQ(ParseMemTotalBytes(B("MemTotal: 99999999999999999999 kB\n")), std::nullopt);
  EXPECT_EQ(ParseMemTotalBytes(B("MemTotal: 5 MB\n")), std::nullopt);
  EXPECT_EQ(ParseMemTotalBytes(B("MemFree: 5 kB")), std::nullopt);

  // The flag selects hex, where the 0x prefix and the letter case do not matter.
  EXPECT_EQ(ParseSysfsNumber(B("0x10DE\n"), true), 0x10DEu);
  EXPECT_EQ(ParseSysfsNumber(B("10de"), true), 0x10DEu);
  EXPECT_EQ(ParseSysfsNumber(B("0xZZ"), true), std::nullopt);
  // Seventeen hex digits need more than 64 bits.
  EXPECT_EQ(ParseSysfsNumber(B("0x11111111111111111"), true), std::nullopt);
  EXPECT_EQ(ParseSysfsNumber(B("3600000\n"), false), 3600000u);
  EXPECT_EQ(ParseSysfsNumber(B("36x"), false), std::nullopt);

  EXPECT_EQ(ParseUeventDriver(B("DRIVER=i915\n")), "i915");
  // Cut to 63 characters, which leaves room for the terminator in the 64-unit description field.
  EXPECT_EQ(ParseUeventDriver(B("DRIVER=" + std::string(100, 'd'))), std::string(63, 'd'));
  EXPECT_EQ(ParseUeventDriver(B("DRIVER=\nPCI=1")), std::nullopt);
  // The escape byte is replaced by a question mark, so control characters do not reach the text
  // report.
  EXPECT_EQ(ParseUeventDriver(B("DRIVER=a\x1b[2Jb")), "a?[2Jb");

  EXPECT_EQ(CpuMakerFromVendor("CentaurHauls"), 7);
  EXPECT_EQ(CpuMakerFromVendor("UMC UMC UMC"), 5);
  // A vendor that is not recognised gives 1, the same as a machine with no vendor_id.
  EXPECT_EQ(CpuMakerFromVendor("HygonGenuine"), 1);
  EXPECT_EQ(PackCpuFamily(15), 0x0Fu);
  EXPECT_EQ(PackCpuFamily(25), 0xAFu);
  EXPECT_EQ(RoundVideoMemoryMb(0), 0u);
  EXPECT_EQ(RoundVideoMemoryMb(16u << 20), 16u);
  // One byte under 16 MB rounds up to 16, and one byte over goes to 24, the next step of 8.
  EXPECT_EQ(RoundVideoMemoryMb((16u << 20) - 1), 16u);
  EXPECT_EQ(RoundVideoMemoryMb((16u << 20) + 1), 24u);
}

TEST_F(MetricsTest, EditionFromTheFirstTaggedLine) {
  // The first row shows that the longer tag wins over its prefix Win32_TZW3D and that a later
  // tagged line is ignored. Untagged lines are skipped, and a leading space keeps a tag from
  // matching.
  const struct {
    std::string_view text;
    uint8_t edition;
  } cases[] = {
      {"Win32_TZW3D_Rally 1.2\nWin32_JV\n", 6},
      {"Win32_TZW3D 1.2\n", 7},
      {"comment\nWin32_VL_Amber\n", 2},
      {"Zuv32_uvoraz_555", 1},
      {" Win32_JV\n", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(EditionFromVerinfo(B(c.text)), c.edition) << c.text;
  // A line is read 255 bytes at a time: a tag past that starts a new read.
  EXPECT_EQ(EditionFromVerinfo(B(std::string(255, 'x') + "Win32_KRX2D\n")), 8);
}

// ---- sending ------------------------------------------------------------------------------

TEST_F(MetricsTest, SentAtMostOnceAnHour) {
  CreateMainConnection();
  ShardEntry entry;
  entry.connection = GetMainConnection();
  g_CurrentShardEntry = &entry;
  GetSystemMetrics() = FixedRecord(0);
  // Nothing drains the queue during the test, so its length divided by the 268-byte packet size
  // counts the reports sent so far.
  auto sent = [&] { return GetMainConnection()->PendingSend().size() / 268; };

  SendMetricsIfDue();
  ASSERT_EQ(sent(), 1u);
  EXPECT_EQ(GetMainConnection()->PendingSend()[0], 0xD9);
  EXPECT_EQ(platform::RegistryRead(kMakerKey, "LastHarvestTime"), "1700000000");
  g_calendar += 600;
  SendMetricsIfDue();
  EXPECT_EQ(sent(), 1u);
  // Set from the start time, not added to the last step: one second short of the hour.
  g_calendar = 1'700'000'000 + 3599;
  SendMetricsIfDue();
  EXPECT_EQ(sent(), 1u);
  // Exactly one hour is enough. The skipped tries in between did not renew the stored time, or
  // this one would not be due yet.
  g_calendar = 1'700'000'000 + 3600;
  SendMetricsIfDue();
  EXPECT_EQ(sent(), 2u);
  EXPECT_EQ(platform::RegistryRead(kMakerKey, "LastHarvestTime"), "1700003600");

  // Two hours on, a report is due, so only the option or the refused write can hold it back in the
  // next calls.
  g_calendar += 7200;
  SetBoolOption(u"CollectMetrics", false);
  SendMetricsIfDue();
  EXPECT_EQ(sent(), 2u);
  SetBoolOption(u"CollectMetrics", true);
  // If the time of sending cannot be stored, nothing is sent; otherwise each later call would find
  // the report due again.
  platform::SetRegistryRefusesWrites(true);
  SendMetricsIfDue();
  EXPECT_EQ(sent(), 2u);
  platform::SetRegistryRefusesWrites(false);
  SendMetricsIfDue();
  EXPECT_EQ(sent(), 3u);
  // The entry is a local of this test, so the global pointer must not outlive it.
  g_CurrentShardEntry = nullptr;
}

TEST_F(MetricsTest, StartupHarvestMeasuresTheBiasAndHonoursTheOption) {
  // The bias must be measured even though the option below turns the harvest off.
  SetTimeZoneBiasSource([] { return -9; });
  SetBoolOption(u"CollectMetrics", false);
  GetSystemMetrics() = FixedRecord(0);
  RunStartupHarvest();
  EXPECT_EQ(GetTimeZoneBiasHours(), -9);
  // The id set by FixedRecord survives, and no stage is written either, so the harvest was never
  // started.
  EXPECT_EQ(GetSystemMetrics().instanceId, 0x01020304u);  // not harvested
  EXPECT_FALSE(platform::RegistryRead(kMakerKey, "HarvestStage"));
  // TearDown does not reset this source, so the test has to do it.
  SetTimeZoneBiasSource(nullptr);
}

}  // namespace
