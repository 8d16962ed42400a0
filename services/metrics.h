// The hardware-metrics report: a description of the machine collected at
// start-up from what Linux shows in /proc and sysfs, written to
// "metrics.txt" and sent to the server as packet 0xD9 at most once an hour.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class PacketBuffer;

struct SystemMetricsRecord {
  uint32_t unused = 0;
  uint32_t instanceId = 0;  // "UniqueInstanceId", or a harvest stage left behind
  uint32_t osMajor = 0, osMinor = 0, osBuild = 0;
  uint8_t cpuMaker = 0;
  uint32_t cpuFamily = 0, cpuModel = 0;
  uint32_t cpuClockMhz = 0;
  uint8_t cpuQuantity = 0;
  uint32_t memoryMb = 0;
  uint32_t screenWidth = 0, screenHeight = 0, colourDepth = 0;
  uint16_t directXMajor = 0, directXMinor = 0;
  std::array<char16_t, 64> videoDescription{};  // NUL-terminated
  uint32_t videoVendorId = 0, videoDeviceId = 0;
  uint32_t videoMemoryMb = 0;
  uint8_t distribution = 0;
  uint8_t clientRunning = 0;
  uint8_t clientsInstalled = 0;
  uint8_t fileFlags = 0;  // bit 0 partial install, bits 1-3 launcher files, bit 4 DVD
  std::array<char16_t, 4> language{};
};

// The record of this run.
SystemMetricsRecord& GetSystemMetrics();

// At start-up: the time-zone bias, then (with "CollectMetrics" on) the
// harvest and "metrics.txt".
void RunStartupHarvest();
// The local time zone's bias in whole hours (UTC minus local time).
int GetTimeZoneBiasHours();
// (file flags & mask) != 0; mask 1 asks for a partial install.
bool IsMetricsFlagSet(uint8_t mask);

// Fills the record, writing the stage about to run into the registry before
// each step; a stage left behind by an earlier run skips the harvest.
void HarvestSystemMetrics(SystemMetricsRecord& record);
// Writes "metrics.txt" through the file manager; nothing when it cannot be
// opened.
void WriteMetricsFile();
std::string FormatMetricsText(const SystemMetricsRecord& record);
// 0xD9 from the record of this run.
void BuildMetricsPacket(PacketBuffer& packet);
// The 267 bytes after the packet id.
std::array<uint8_t, 267> EncodeMetricsReport(const SystemMetricsRecord& record);
// Sends 0xD9 when "CollectMetrics" is on and the last one is an hour old.
void SendMetricsIfDue();

// Where the probes find /proc and /sys ("/" by default); tests point it at a
// fixture tree.
void SetMetricsProbeRoot(std::string root);
// The time-zone bias source (tests); nullptr restores localtime_r.
void SetTimeZoneBiasSource(int (*bias)());

// ---- readers of /proc and sysfs text ------------------------------------------

struct OsVersion {
  uint32_t major = 0, minor = 0, build = 0;
};
// "/proc/sys/kernel/osrelease": the three leading numbers.
OsVersion ParseOsRelease(std::span<const uint8_t> text);
// "/proc/meminfo": MemTotal in bytes.
std::optional<uint64_t> ParseMemTotalBytes(std::span<const uint8_t> text);

struct CpuInfoFacts {
  std::optional<std::string> vendor;  // vendor_id of the first processor
  uint32_t family = 0, model = 0;
  std::optional<uint32_t> mhz;  // "cpu MHz", whole MHz
  uint32_t processors = 0;      // "processor" entries
};
CpuInfoFacts ParseCpuInfo(std::span<const uint8_t> text);
// The maker code of a vendor text (1 for an unknown one).
uint8_t CpuMakerFromVendor(std::string_view vendor);
// The family as the identification instruction packs it: 15 and above is
// base 15 with the rest in bits 4-11.
uint32_t PackCpuFamily(uint32_t family);
// A number in sysfs text ("0x10de\n" with `hex`, "3600000\n" without).
std::optional<uint64_t> ParseSysfsNumber(std::span<const uint8_t> text, bool hex);
// The DRIVER= name of a device's uevent (at most 63 characters).
std::optional<std::string> ParseUeventDriver(std::span<const uint8_t> text);
// "/proc/sys/dev/cdrom/info": a "Can read DVD:" row holding a 1.
bool ParseCdromInfoHasDvd(std::span<const uint8_t> text);
// The edition number of a "verinfo" text (0 without a tagged line).
uint8_t EditionFromVerinfo(std::span<const uint8_t> text);
// Rounds video memory plus the screen surface to whole MB as the report does.
uint32_t RoundVideoMemoryMb(uint64_t bytes);
