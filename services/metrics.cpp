// The hardware-metrics harvest, "metrics.txt" and packet 0xD9. Linux has no
// driver probes that can crash the process, but the harvest still records
// the stage about to run, so the report keeps its meaning: a stage left
// behind skips the harvest and is reported as the instance id.
#include "services/metrics.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/file_manager.h"
#include "core/language.h"
#include "core/options.h"
#include "core/text.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "net/shards.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace {

// Fills one shared record with facts about the machine and the installation, then turns it into a
// text file and a fixed 267-byte network report. RunStartupHarvest sets the time zone bias, runs
// the probes in order and writes the file; SendMetricsIfDue later encodes the same record and
// sends it at most once an hour. The probes read small system files below a configurable root and
// hand the bytes to the parsers at the end, which touch no files or globals. Harvest stage,
// instance id and last send time persist in the registry as decimal text.
constexpr std::string_view kMakerKey = "SOFTWARE\\Kestry Worlds Online";
constexpr std::string_view kMainClientKey = "SOFTWARE\\Kestry Worlds Online\\Veltra Online";
constexpr std::string_view kQuietFrostKey =
    "SOFTWARE\\Kestry Worlds Online\\Veltra Online Quiet Frost";
// Compared with CalendarSeconds values, so one hour must pass between two sends.
constexpr uint32_t kResendSeconds = 3600;
constexpr size_t kMaxProbeFile = 1u << 20;

// The sizes the launcher files have in the release this client belongs to.
constexpr uint64_t kLauncherSize = 1'335'296;
constexpr uint64_t kPatcherSize = 712'704;
constexpr uint64_t kPatchLibrarySize = 98'304;

// Filled by RunStartupHarvest and read by the file writer, the packet builder and
// IsMetricsFlagSet; it keeps its default values while CollectMetrics is off.
SystemMetricsRecord g_record;
int g_timeZoneBias = 0;
// Ends in a slash, which ReadProbe relies on because it appends relative paths directly.
std::string g_probeRoot = "/";
// Null means that the bias comes from the local time zone.
int (*g_biasSource)() = nullptr;

std::string_view AsText(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A newline is stripped from the back but not from the front; the callers pass single lines, or
// whole small files that end in a newline.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Calls `fn(line)` for each line of the text.
template <typename Fn>
void ForEachLine(std::string_view text, Fn fn) {
  // A text that ends in a newline gives no extra empty line. A '\r' before the newline stays in
  // the line, so callers trim what they compare.
  while (!text.empty()) {
    const size_t end = text.find('\n');
    fn(text.substr(0, end));
    // The last line may lack its newline. Without this break, npos + 1 would wrap to 0, nothing
    // would be removed and the loop would not end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// Leading decimal digits; nullopt when there are none or they overflow.
std::optional<uint64_t> LeadingNumber(std::string_view s, size_t* used = nullptr) {
  uint64_t v = 0;
  size_t i = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    // Tested before the multiplication, with room for a digit of 9, so v * 10 + 9 cannot wrap.
    if (v > (UINT64_MAX - 9) / 10) return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(s[i] - '0');
  }
  if (used != nullptr) *used = i;
  if (i == 0) return std::nullopt;
  return v;
}

// Saturates instead of dropping the high bits, so an oversized value reads as the 32-bit maximum
// rather than as a small number.
uint32_t Cap32(uint64_t v) { return static_cast<uint32_t>(std::min<uint64_t>(v, UINT32_MAX)); }

std::optional<std::vector<uint8_t>> ReadProbe(std::string_view relative) {
  return platform::ReadWholeFile(g_probeRoot + std::string(relative), kMaxProbeFile);
}

// A DWORD value kept as decimal text; nullopt when missing or not a number.
std::optional<uint32_t> ReadDword(std::string_view name) {
  const std::optional<std::string> text = platform::RegistryRead(kMakerKey, name);
  if (!text) return std::nullopt;
  size_t used = 0;
  const std::optional<uint64_t> v = LeadingNumber(*text, &used);
  // The whole text has to be a 32-bit number: "12a" counts as missing. A damaged value therefore
  // means no stage left behind, a new instance id, or a report that is due.
  if (!v || used != text->size() || *v > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(*v);
}

void WriteDword(std::string_view name, uint32_t value) {
  platform::RegistryWrite(kMakerKey, name, std::to_string(value));
}

// Hours to add to local time to reach UTC, hence the minus sign: two hours east of UTC (7200
// seconds) gives -2. The division drops part hours towards zero, so 19800 seconds (5:30 east)
// gives -5.
int BiasFromLocalTime() {
  const std::time_t now = static_cast<std::time_t>(platform::CalendarSeconds());
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return 0;
  return static_cast<int>(-local.tm_gmtoff / 3600);
}

// Widens byte by byte, which is right for ASCII text only. The rest of `out` is zeroed and its
// last unit stays a terminator, so `out` must hold at least one unit.
void WidenInto(std::span<char16_t> out, std::string_view text) {
  std::fill(out.begin(), out.end(), u'\0');
  const size_t n = std::min(text.size(), out.size() - 1);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(text[i]);
}

std::string WideToUtf8String(std::span<const char16_t> units) {
  // Stops at the first zero unit, or at the end of the span when there is none, and copies so that
  // c_str() gives the encoder a terminated string.
  std::u16string text(units.begin(), std::find(units.begin(), units.end(), u'\0'));
  // The encoder keeps one spare byte beside the terminator.
  const size_t size = WideToUtf8(nullptr, text.c_str(), 0) + 1;
  std::string out(size, '\0');
  WideToUtf8(out.data(), text.c_str(), out.size());
  // Drops the terminator and the spare byte, leaving just the encoded text.
  out.resize(std::strlen(out.c_str()));
  return out;
}

void ProbeOs(SystemMetricsRecord& r) {
  if (auto text = ReadProbe("proc/sys/kernel/osrelease")) {
    const OsVersion v = ParseOsRelease(*text);
    r.osMajor = v.major;
    r.osMinor = v.minor;
    r.osBuild = v.build;
  }
}

void ProbeMemory(SystemMetricsRecord& r) {
  auto text = ReadProbe("proc/meminfo");
  const uint64_t bytes = text ? ParseMemTotalBytes(*text).value_or(0) : 0;
  // Rounds up to a multiple of 4 MB: 16,384,000,000 bytes are 3906.25 blocks, which become 3907
  // and are reported as 15628 MB. An unreadable or unparsable file gives 0.
  r.memoryMb = Cap32((bytes + 4'194'303) / 4'194'304 * 4);
}

void ProbeScreen(SystemMetricsRecord& r) {
  int width = 0, height = 0;
  platform::Display& display = platform::GetDisplay();
  display.DesktopSize(width, height);
  // Negative sizes become 0 before the cast, which would otherwise turn them into huge unsigned
  // values. ProbeVideo uses these three fields, so this probe has to run first.
  r.screenWidth = static_cast<uint32_t>(std::max(width, 0));
  r.screenHeight = static_cast<uint32_t>(std::max(height, 0));
  r.colourDepth = static_cast<uint32_t>(std::max(display.DesktopBitsPerPixel(), 0));
}

void ProbeLanguage(SystemMetricsRecord& r) {
  const char* code = GetLanguageCode();
  std::string lower;
  // Takes at most three letters and lowers A-Z by hand, independent of the C locale; a null code
  // gives an empty language.
  for (size_t i = 0; code != nullptr && code[i] != 0 && i < 3; ++i) {
    const char c = code[i];
    lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  }
  WidenInto(r.language, lower);
}

void ProbeDvd(SystemMetricsRecord& r) {
  auto text = ReadProbe("proc/sys/dev/cdrom/info");
  if (text && ParseCdromInfoHasDvd(*text))
    r.fileFlags |= 0x10;
  else
    r.fileFlags &= static_cast<uint8_t>(~0x10);
}

void ProbeCpu(SystemMetricsRecord& r) {
  auto text = ReadProbe("proc/cpuinfo");
  // The clock and the processor count are used even when no vendor line was found, since they are
  // independent of the identification.
  const CpuInfoFacts facts = text ? ParseCpuInfo(*text) : CpuInfoFacts{};
  if (facts.vendor) {
    r.cpuMaker = CpuMakerFromVendor(*facts.vendor);
    r.cpuFamily = PackCpuFamily(facts.family);
    r.cpuModel = facts.model;
  } else {
    // Not an x86 processor: the fallback of a failed identification.
    r.cpuMaker = 1;
    r.cpuFamily = 5;
    r.cpuModel = 0;
  }
  if (facts.mhz) {
    r.cpuClockMhz = *facts.mhz;
  } else if (auto freq = ReadProbe("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq")) {
    // The cpufreq file holds kHz: 3600000 becomes 3600 MHz.
    r.cpuClockMhz = Cap32(ParseSysfsNumber(*freq, false).value_or(0) / 1000);
  } else {
    r.cpuClockMhz = 0;
  }
  // The report has one byte for the count, so more than 255 processors are sent as 255.
  r.cpuQuantity = static_cast<uint8_t>(std::min<uint32_t>(facts.processors, 255));
}

uint8_t ReadEditionFromVerinfo() {
  std::FILE* f = FileManager::openFile("verinfo", "r");
  if (f == nullptr) return 0;
  // Only the first 64 KiB of the file are searched for an edition tag.
  std::vector<uint8_t> text(64 * 1024);
  const size_t n = FileManager::readFile(text.data(), 1, text.size(), f);
  FileManager::closeFile(f);
  // Cuts the buffer to what was read, so the zero fill behind a shorter file is not parsed as
  // text.
  text.resize(n);
  return EditionFromVerinfo(text);
}

bool InCurrentDirectory(std::string_view name) {
  return platform::FileExists(platform::CurrentDirectory() + "/" + std::string(name));
}

// A missing file counts as different, so the caller's flag bit covers both cases.
bool MissingOrDiffers(std::string_view name, uint64_t expected) {
  const std::optional<uint64_t> size =
      platform::FileSize(platform::CurrentDirectory() + "/" + std::string(name));
  return !size || *size != expected;
}

void ProbeInstall(SystemMetricsRecord& r) {
  r.distribution = ReadEditionFromVerinfo();
  r.clientRunning = 2;
  // Either sign is enough: the registry key or the program in the current directory.
  if (platform::RegistryKeyExists(kMainClientKey) || InCurrentDirectory("client.exe"))
    r.clientsInstalled |= 0x02;
  if (platform::RegistryKeyExists(kQuietFrostKey) || InCurrentDirectory("vlqf.exe"))
    r.clientsInstalled |= 0x04;
  // Looks in the first search path entry alone. With no such entry, or no map file in it, bit 0x01
  // is set, which the text report prints as a partial install.
  const SearchPathEntry* root = FileManager::getSearchPath(0);
  if (root == nullptr || FileManager::findInSearchPath(root, "map0.mul") == nullptr)
    r.fileFlags |= 0x01;
  if (MissingOrDiffers("vl.exe", kLauncherSize)) r.fileFlags |= 0x02;
  if (MissingOrDiffers("vlpatch.exe", kPatcherSize)) r.fileFlags |= 0x04;
  if (MissingOrDiffers("patchw32.dll", kPatchLibrarySize)) r.fileFlags |= 0x08;
}

void ProbeVideo(SystemMetricsRecord& r) {
  constexpr std::string_view kDevice = "sys/class/drm/card0/device/";
  // The ids are hexadecimal text in sysfs; a missing or malformed file gives 0.
  auto id = [&](std::string_view file) -> uint32_t {
    auto text = ReadProbe(std::string(kDevice) + std::string(file));
    return text ? Cap32(ParseSysfsNumber(*text, true).value_or(0)) : 0;
  };
  r.videoVendorId = id("vendor");
  r.videoDeviceId = id("device");
  std::optional<std::string> driver;
  if (auto uevent = ReadProbe(std::string(kDevice) + "uevent")) driver = ParseUeventDriver(*uevent);
  // The kernel driver's name serves as the description; ParseUeventDriver has already reduced it
  // to printable ASCII, as WidenInto needs.
  WidenInto(r.videoDescription, driver.value_or("Unknown"));
  uint64_t bytes = 0;
  if (auto vram = ReadProbe(std::string(kDevice) + "mem_info_vram_total"))
    bytes = ParseSysfsNumber(*vram, false).value_or(0);
  // Adds the size of one desktop image to the card's reported memory: 1920x1080 at 32 bits is
  // 8,294,400 bytes. Where the driver offers no memory file, this is the whole amount. The cast
  // makes the product 64 bits wide.
  bytes += static_cast<uint64_t>(r.screenWidth) * r.screenHeight * r.colourDepth / 8;
  r.videoMemoryMb = RoundVideoMemoryMb(bytes);
}

// Writes big-endian and advances `at`. Neither this nor the other Put helpers check the end of the
// array; the caller's field sizes must add up.
void PutU16(std::array<uint8_t, 267>& out, size_t& at, uint16_t v) {
  out[at++] = static_cast<uint8_t>(v >> 8);
  out[at++] = static_cast<uint8_t>(v);
}
void PutU32(std::array<uint8_t, 267>& out, size_t& at, uint32_t v) {
  PutU16(out, at, static_cast<uint16_t>(v >> 16));
  PutU16(out, at, static_cast<uint16_t>(v));
}
// UTF-16 units in the machine's order as stored: little-endian.
void PutUnitsLe(std::array<uint8_t, 267>& out, size_t& at, std::span<const char16_t> units) {
  for (char16_t u : units) {
    out[at++] = static_cast<uint8_t>(u);
    out[at++] = static_cast<uint8_t>(u >> 8);
  }
}

}  // namespace

// Hands out the shared record itself, so a change through the reference shows in the next file and
// packet.
SystemMetricsRecord& GetSystemMetrics() { return g_record; }

void SetMetricsProbeRoot(std::string root) {
  // An empty root becomes "/". The new root affects probes that run afterwards.
  if (root.empty() || root.back() != '/') root += '/';
  g_probeRoot = std::move(root);
}
void SetTimeZoneBiasSource(int (*bias)()) { g_biasSource = bias; }

int GetTimeZoneBiasHours() { return g_timeZoneBias; }

bool IsMetricsFlagSet(uint8_t mask) { return (g_record.fileFlags & mask) != 0; }

// Clears `r` and refills it probe by probe. Each stage number is stored before its work starts, so
// if the process ends inside ProbeCpu, 29 stays in the registry and the next harvest reports 29 as
// the instance id. A probe added here belongs between two stage calls, and after the probes whose
// fields it reads.
void HarvestSystemMetrics(SystemMetricsRecord& r) {
  r = SystemMetricsRecord{};
  // Without write access the stages go unrecorded and the probes still run.
  const bool canRecord = platform::RegistryWritable();
  auto stage = [&](uint32_t n) {
    if (canRecord) WriteDword("HarvestStage", n);
  };
  const uint32_t leftBehind = ReadDword("HarvestStage").value_or(0);
  // 21 is the lowest stage stored during a run and 0 marks a finished one. On this path the record
  // keeps its defaults apart from the instance id, and the stored stage is left as it is.
  if (leftBehind >= 21) {
    r.instanceId = leftBehind;
    return;
  }
  stage(21);
  stage(22);
  std::optional<uint32_t> instance = ReadDword("UniqueInstanceId");
  if (!instance) {
    // The first run takes the current time as the id and stores it for later runs. Without write
    // access it is not kept, so a later run makes a new one.
    instance = static_cast<uint32_t>(platform::CalendarSeconds());
    if (canRecord) WriteDword("UniqueInstanceId", *instance);
  }
  r.instanceId = *instance;
  stage(23);
  ProbeOs(r);
  stage(24);
  ProbeMemory(r);
  stage(25);
  ProbeScreen(r);
  stage(26);
  // No DirectX runtime exists here: version 0.0.
  r.directXMajor = 0;
  r.directXMinor = 0;
  stage(27);
  ProbeLanguage(r);
  stage(28);
  ProbeDvd(r);
  stage(29);
  ProbeCpu(r);
  stage(30);
  ProbeInstall(r);
  stage(31);
  stage(32);
  stage(35);
  stage(36);
  stage(37);
  ProbeVideo(r);
  stage(38);
  stage(39);
  // Marks the harvest as complete. Without it the next run would find 39 and skip its probes.
  stage(0);
}

void RunStartupHarvest() {
  // Set before the option is tested, so GetTimeZoneBiasHours works even when metrics are turned
  // off.
  g_timeZoneBias = g_biasSource != nullptr ? g_biasSource() : BiasFromLocalTime();
  if (!GetBoolOption(u"CollectMetrics")) return;
  HarvestSystemMetrics(g_record);
  WriteMetricsFile();
}

std::string FormatMetricsText(const SystemMetricsRecord& r) {
  std::string out;
  auto line = [&](const char* format, auto... args) {
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    // snprintf returns the full length the text would have had, so the count is capped below at
    // the 511 characters that the buffer can hold.
    if (n <= 0) return;
    // Text files of the client end their lines with CR LF.
    for (char c : std::string_view(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1))) {
      if (c == '\n') out += '\r';
      out += c;
    }
  };
  auto yes = [](bool b) { return b ? "yes" : "no"; };
  // Kept in named strings so that the c_str() pointers below stay valid while the lines are
  // formatted.
  const std::string description = WideToUtf8String(r.videoDescription);
  const std::string language = WideToUtf8String(r.language);
  line("Instance Id: %u\n\n", r.instanceId);
  line("OS Version: %u.%u.%u\n\n", r.osMajor, r.osMinor, r.osBuild);
  line("CPU Manufacturer: %d\n", static_cast<int>(r.cpuMaker));
  line("CPU Family: %u\n", r.cpuFamily);
  line("CPU Model: %u\n", r.cpuModel);
  line("CPU Clock Speed: %uMHz\n", r.cpuClockMhz);
  line("CPU Quantity: %d\n\n", static_cast<int>(r.cpuQuantity));
  line("Physical Memory: %uMB\n\n", r.memoryMb);
  line("Desktop Resolution and Color Depth: %ux%ux%u\n", r.screenWidth, r.screenHeight,
       r.colourDepth);
  line("DirectX Version: %u.%u\n", static_cast<unsigned>(r.directXMajor),
       static_cast<unsigned>(r.directXMinor));
  line("Video Card Description: %s\n", description.c_str());
  line("Video Card Vendor Id: %u\n", r.videoVendorId);
  line("Video Card Device Id: %u\n", r.videoDeviceId);
  line("Video Card Memory: %uMB\n\n", r.videoMemoryMb);
  line("Distribution: %d\n", static_cast<int>(r.distribution));
  line("Client Running: %d\n", static_cast<int>(r.clientRunning));
  line("Clients Installed: %u\n", static_cast<unsigned>(r.clientsInstalled));
  line("Partial Install: %s\n\n", yes((r.fileFlags & 0x01) != 0));
  line("Language Preference: %s\n\n", language.c_str());
  line("DVD-ROM drive: %s\n", yes((r.fileFlags & 0x10) != 0));
  return out;
}

void WriteMetricsFile() {
  // Opened in binary mode because FormatMetricsText has already written the CR LF line ends.
  std::FILE* f = FileManager::openFile("metrics.txt", "wb");
  if (f == nullptr) return;
  const std::string text = FormatMetricsText(g_record);
  FileManager::writeFile(text.data(), 1, text.size(), f);
  FileManager::closeFile(f);
}

// The order and widths here are the wire format. Numbers go out big-endian, the two texts
// little-endian. The numeric fields take 67 of the 267 bytes, and the texts must leave 64 for the
// reserved tail; resizing a text field in the record shifts everything after it.
std::array<uint8_t, 267> EncodeMetricsReport(const SystemMetricsRecord& r) {
  std::array<uint8_t, 267> out{};
  size_t at = 0;
  out[at++] = 2;  // version
  PutU32(out, at, r.instanceId);
  PutU32(out, at, r.osMajor);
  PutU32(out, at, r.osMinor);
  PutU32(out, at, r.osBuild);
  out[at++] = r.cpuMaker;
  PutU32(out, at, r.cpuFamily);
  PutU32(out, at, r.cpuModel);
  PutU32(out, at, r.cpuClockMhz);
  out[at++] = r.cpuQuantity;
  PutU32(out, at, r.memoryMb);
  PutU32(out, at, r.screenWidth);
  PutU32(out, at, r.screenHeight);
  PutU32(out, at, r.colourDepth);
  PutU16(out, at, r.directXMajor);
  PutU16(out, at, r.directXMinor);
  PutUnitsLe(out, at, r.videoDescription);
  PutU32(out, at, r.videoVendorId);
  PutU32(out, at, r.videoDeviceId);
  PutU32(out, at, r.videoMemoryMb);
  out[at++] = r.distribution;
  out[at++] = r.clientRunning;
  out[at++] = r.clientsInstalled;
  out[at++] = r.fileFlags;
  PutUnitsLe(out, at, r.language);
  // The reserved 64 bytes stay zero.
  return out;
}

void BuildMetricsPacket(PacketBuffer& packet) {
  const std::array<uint8_t, 267> report = EncodeMetricsReport(g_record);
  BuildMetricsPacketWrapper(packet, report);
}

void SendMetricsIfDue() {
  const auto now = static_cast<uint32_t>(platform::CalendarSeconds());
  // Without write access the send time could not be remembered and the hourly limit would not
  // hold, so nothing is sent.
  if (!GetBoolOption(u"CollectMetrics") || !platform::RegistryWritable()) return;
  const std::optional<uint32_t> last = ReadDword("LastHarvestTime");
  // A last send at 1000 blocks the report while `now` is below 4600 and lets it go at 4600. With
  // no stored time the report is due at once.
  if (last && static_cast<uint32_t>(*last + kResendSeconds) > now) return;
  PacketBuffer p;
  BuildMetricsPacket(p);
  // The current shard's own connection is preferred; the main connection serves when there is no
  // shard entry or it has no connection.
  ShardEntry* entry = g_CurrentShardEntry;
  if (entry != nullptr && entry->connection != nullptr)
    entry->connection->SendPacket(p);
  else
    SendToMainConnection(p);
  WriteDword("LastHarvestTime", static_cast<uint32_t>(platform::CalendarSeconds()));
}

// ---- readers -----------------------------------------------------------------------

OsVersion ParseOsRelease(std::span<const uint8_t> bytes) {
  std::string_view text = Trim(AsText(bytes));
  OsVersion v;
  uint32_t* parts[3] = {&v.major, &v.minor, &v.build};
  for (uint32_t* part : parts) {
    size_t used = 0;
    const std::optional<uint64_t> n = LeadingNumber(text, &used);
    if (!n) break;
    *part = Cap32(*n);
    text.remove_prefix(used);
    if (text.empty() || text.front() != '.') break;
    text.remove_prefix(1);
  }
  return v;
}

std::optional<uint64_t> ParseMemTotalBytes(std::span<const uint8_t> bytes) {
  std::optional<uint64_t> result;
  ForEachLine(AsText(bytes), [&](std::string_view line) {
    // The first line that yields a value wins; a malformed one leaves the result empty, so a later
    // line can still supply it.
    if (result || !line.starts_with("MemTotal:")) return;
    std::string_view rest = Trim(line.substr(9));
    size_t used = 0;
    const std::optional<uint64_t> kb = LeadingNumber(rest, &used);
    // Checked before the multiplication by 1024 below, which could otherwise wrap.
    if (!kb || *kb > UINT64_MAX / 1024) return;
    const std::string_view unit = Trim(rest.substr(used));
    // "kB" means 1024 bytes here, and a bare number is taken as bytes. Another unit leaves the
    // result empty.
    if (unit == "kB")
      result = *kb * 1024;
    else if (unit.empty())
      result = *kb;
  });
  return result;
}

// The file repeats its block of lines for each logical processor: "processor" lines are counted,
// while the other facts come from the first block that has them.
CpuInfoFacts ParseCpuInfo(std::span<const uint8_t> bytes) {
  CpuInfoFacts facts;
  // Separate flags are needed because 0 is a valid family and model, so the value cannot show
  // whether it was read.
  bool haveFamily = false, haveModel = false;
  ForEachLine(AsText(bytes), [&](std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    // Keys are compared whole after trimming, so "model name" is not mistaken for "model".
    const std::string_view key = Trim(line.substr(0, colon));
    const std::string_view value = Trim(line.substr(colon + 1));
    if (key == "processor") {
      ++facts.processors;
    } else if (key == "vendor_id" && !facts.vendor) {
      facts.vendor = std::string(value.substr(0, 12));
    } else if (key == "cpu family" && !haveFamily) {
      haveFamily = true;
      facts.family = Cap32(LeadingNumber(value).value_or(0));
    } else if (key == "model" && !haveModel) {
      haveModel = true;
      facts.model = Cap32(LeadingNumber(value).value_or(0));
    } else if (key == "cpu MHz" && !facts.mhz) {
      // Takes the whole MHz and drops the fraction: "3600.123" gives 3600.
      if (auto mhz = LeadingNumber(value)) facts.mhz = Cap32(*mhz);
    }
  });
  return facts;
}

uint8_t CpuMakerFromVendor(std::string_view vendor) {
  struct Maker {
    std::string_view vendor;
    uint8_t code;
  };
  static constexpr Maker kMakers[] = {
      {"GenuineIntel", 2}, {"AuthenticAMD", 3}, {"AMD ISBETTER", 3}, {"CyrixInstead", 4},
      {"UMC UMC UMC ", 5}, {"NexGenDriven", 6}, {"CentaurHauls", 7}, {"RiseRiseRise", 8},
      {"GenuineTMx86", 9},
  };
  for (const Maker& m : kMakers)
    if (Trim(m.vendor) == Trim(vendor)) return m.code;
  // An unknown vendor gets the same code that ProbeCpu uses when there is no vendor.
  return 1;
}

// Splits a family of 15 or more into the base 15 in the low four bits and the excess above them:
// 25 gives 15 | (10 << 4) = 175. Smaller families pass unchanged, and the excess is capped at 255
// to fit eight bits.
uint32_t PackCpuFamily(uint32_t family) {
  if (family < 15) return family;
  return 15 | (std::min<uint32_t>(family - 15, 0xFF) << 4);
}

// The whole trimmed text must be a number, otherwise there is none. Hexadecimal text may carry a
// 0x prefix: "0x1002" gives 4098.
std::optional<uint64_t> ParseSysfsNumber(std::span<const uint8_t> bytes, bool hex) {
  std::string_view text = Trim(AsText(bytes));
  if (!hex) {
    size_t used = 0;
    auto v = LeadingNumber(text, &used);
    return v && used == text.size() ? v : std::nullopt;
  }
  if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
  // Sixteen hex digits fill 64 bits exactly, so the shift below cannot lose a digit.
  if (text.empty() || text.size() > 16) return std::nullopt;
  uint64_t v = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return std::nullopt;
    v = v << 4 | static_cast<uint64_t>(d);
  }
  return v;
}

std::optional<std::string> ParseUeventDriver(std::span<const uint8_t> bytes) {
  std::optional<std::string> driver;
  ForEachLine(AsText(bytes), [&](std::string_view line) {
    if (driver || !line.starts_with("DRIVER=")) return;
    const std::string_view name = Trim(line.substr(7));
    // An empty name does not count, so a later DRIVER line may still be used.
    if (name.empty()) return;
    std::string clean;
    for (char c : name.substr(0, 63)) {
      const auto u = static_cast<unsigned char>(c);
      // Bytes outside printable ASCII become '?', one for each byte, so a multi-byte character
      // gives several.
      clean.push_back(u >= 0x20 && u < 0x7F ? c : '?');
    }
    driver = std::move(clean);
  });
  return driver;
}

bool ParseCdromInfoHasDvd(std::span<const uint8_t> bytes) {
  bool dvd = false;
  ForEachLine(AsText(bytes), [&](std::string_view line) {
    if (!line.starts_with("Can read DVD:")) return;
    // The line has one column per drive, so a single 1 anywhere in it is enough.
    for (char c : line.substr(13))
      if (c == '1') dvd = true;
  });
  return dvd;
}

// The first piece of text that starts with a known tag decides; 0 means that none did.
uint8_t EditionFromVerinfo(std::span<const uint8_t> bytes) {
  struct Tag {
    std::string_view text;
    uint8_t edition;
  };
  // Tested in this order: a longer tag comes before its own prefix.
  static constexpr Tag kTags[] = {
      {"Win32_JV", 10},         {"Win32_KRX3D", 9},       {"Win32_KRX2D", 8},
      {"Win32_TZW3D_Rally", 6}, {"Win32_TZW3D", 7},       {"Win32_TZW2D_Rally", 4},
      {"Win32_TZW2D", 5},       {"Win32_VLQF", 3},        {"Win32_VL_Amber", 2},
      {"Zuv32_uvoraz_555", 1},
  };
  std::string_view text = AsText(bytes);
  // Lines are read 255 bytes at a time, as a 256-byte line buffer does.
  while (!text.empty()) {
    const size_t newline = text.find('\n');
    // The newline is consumed with its line. A longer line goes on as a new piece, so a 600-byte
    // line is tested for tags at offsets 0, 255 and 510.
    const size_t take = std::min<size_t>(newline == std::string_view::npos ? text.size() : newline + 1, 255);
    const std::string_view line = text.substr(0, take);
    text.remove_prefix(take);
    for (const Tag& t : kTags)
      if (line.starts_with(t.text)) return t.edition;
  }
  return 0;
}

// Rounds up to 2 MB steps below 16 MB and to 8 MB steps from there on: 8,294,400 bytes give 8, and
// 8 GiB plus that amount gives 8200.
uint32_t RoundVideoMemoryMb(uint64_t bytes) {
  constexpr uint64_t kMb = 1 << 20;
  if (bytes < 16 * kMb) return Cap32((bytes + 2 * kMb - 1) / (2 * kMb) * 2);
  // Adds the remainder test after dividing, so a byte count near the 64-bit limit does not wrap as
  // it would if rounded by adding first.
  return Cap32((bytes / (8 * kMb) + (bytes % (8 * kMb) != 0)) * 8);
}
