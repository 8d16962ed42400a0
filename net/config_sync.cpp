/*
 * Keeps a player's configuration files equal on disk and on the server by comparing checksums.
 * Poll reads the exchanged files, compares each with the sum stored in g_Sync and uploads those
 * that differ; ReceiveFile goes the other way, inflating a push, rewriting the file, storing its
 * sum and reloading it. Because both directions record the sum, a file that just arrived is not
 * taken for a local change. At logout, BeginLogout forces a last check before it sends the
 * request, and TakeLogoutAnswer later clears the timing and hands back what was asked for.
 */
#include "net/config_sync.h"

#include <strings.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>

#include "core/clock.h"
#include "core/config.h"
#include "core/file_manager.h"
#include "core/report.h"
#include "core/safe_write.h"
#include "core/session.h"
#include "net/connection.h"
#include "net/packets.h"
#include "platform/files.h"

namespace {

// Indexed by the kind number that travels in the packet. From kind 2 on, two neighbouring kinds
// share a file name, and IsExchangedKind lets only the odd one through.
constexpr const char* kKindNames[CConfigSync::kKindCount] = {
    "ignore.lst",   "vlbscene.lst", "vl.cfg",      "vl.cfg",      "chardata.mul", "chardata.mul",
    "skillgrp.mul", "skillgrp.mul", "desktop.vls", "desktop.vls", "macros.txt",   "macros.txt",
};

// Everything Reset puts back. The notice handler and the reloaders are held apart from it, so
// registrations survive a Reset.
struct SyncState {
  bool due = false;
  uint32_t lastCheckTick = 0;
  std::optional<int32_t> quittingRequest;
  uint8_t syncChoice = 0;
  // Starts at 0, the sum of an empty or missing file: a file that never existed is not uploaded,
  // while one deleted after an exchange is sent as empty.
  std::array<uint32_t, CConfigSync::kKindCount> sums{};
  // Each of these is reported once until the file is exchanged again.
  std::array<bool, CConfigSync::kKindCount> reportedTooLarge{};
  std::array<bool, CConfigSync::kKindCount> reportedUploadLimit{};
};

SyncState g_Sync;

// Built on first use, so a handler can be registered even while other static objects are still
// being constructed.
std::function<void(const char*)>& NoticeHandler() {
  static std::function<void(const char*)> handler;
  return handler;
}

std::array<std::function<void()>, CConfigSync::kKindCount>& Reloaders() {
  static std::array<std::function<void()>, CConfigSync::kKindCount> reloaders;
  return reloaders;
}

bool ValidKind(int32_t kind) { return kind >= 0 && kind < CConfigSync::kKindCount; }

// The path the file manager opens for a name: the one it recorded when the
// name was opened before, else the first search path holding the file,
// else the data root (where a new file is made).
std::string ResolveLikeFileManager(const char* name) {
  const int recorded = FileManager::getOpenFileCount();
  for (int i = 0; i < recorded; ++i) {
    const OpenFileEntry* e = FileManager::getOpenFileEntry(i);
    if (e != nullptr && strcasecmp(e->name, name) == 0) return e->path;
  }
  const int paths = FileManager::getSearchPathCount();
  for (int i = 0; i < paths; ++i) {
    if (const char* found = FileManager::findInSearchPath(FileManager::getSearchPath(i), name))
      return found;
  }
  // Joined without a separator, so the root directory has to end with its own.
  return std::string(FileManager::getRootDir()) + name;
}

// zlib's Adler-32, except that no bytes give 0 instead of Adler's 1, to match the initial sums.
// The single byte 0x61 gives 0x00620062.
uint32_t SumOf(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return 0;
  return static_cast<uint32_t>(
      adler32(adler32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

// Callers skip a kTooLarge file altogether, but go on with a kMissing one as if it were empty.
enum class ReadResult { kMissing, kRead, kTooLarge };

// Reads a kind's file whole; a missing file reads as empty.
ReadResult ReadKindFile(int32_t kind, std::vector<uint8_t>& bytes) {
  bytes.clear();
  const std::string path = CConfigSync::FilePath(kind);
  if (path.empty() || !platform::FileExists(path)) return ReadResult::kMissing;
  // When the size cannot be had, the read still goes ahead, under the same limit.
  const std::optional<uint64_t> size = platform::FileSize(path);
  if (size && *size > CConfigSync::kMaxFileBytes) {
    if (!g_Sync.reportedTooLarge[kind]) {
      g_Sync.reportedTooLarge[kind] = true;
      ReportError("CConfigSync - %s is larger than %zu bytes and is not kept on the server\n",
                  path.c_str(), CConfigSync::kMaxFileBytes);
    }
    return ReadResult::kTooLarge;
  }
  auto read = platform::ReadWholeFile(path, CConfigSync::kMaxFileBytes);
  if (!read) return ReadResult::kMissing;
  g_Sync.reportedTooLarge[kind] = false;
  bytes = std::move(*read);
  return ReadResult::kRead;
}

// Brings the running client in line with the file on disk, so the file must be written before this
// is called. An exchanged kind with neither a case here nor a registered reloader is left alone.
void ReloadKind(int32_t kind) {
  switch (kind) {
    case 0:
    case 1:
      LoadWordLists();
      break;
    case 3:
      LoadConfigFile("vl.cfg", true);
      break;
    case 5:
      LoadCharData();
      break;
    default:
      // The skill groups and the macros belong to the windows and the
      // tools, which register their reloads; the desktop layout is read
      // when the desktop is restored.
      if (ValidKind(kind) && Reloaders()[kind]) Reloaders()[kind]();
      break;
  }
}

// Compresses and sends bytes already read for a kind.
void SendBytes(int32_t kind, std::span<const uint8_t> bytes) {
  // Stays empty for an empty file: the packet then carries the kind byte alone, the form
  // InflateConfigFile also reads as an empty file.
  std::vector<uint8_t> packed;
  if (!bytes.empty()) {
    // Sized to the server's limit, so compress itself fails when the result would be too long and
    // no separate check is needed.
    packed.resize(CConfigSync::kMaxUploadBytes);
    uLongf length = static_cast<uLongf>(packed.size());
    const int result =
        compress(packed.data(), &length, bytes.data(), static_cast<uLong>(bytes.size()));
    if (result != Z_OK) {
      // The server keeps at most 4096 compressed bytes: a larger file stays
      // local only, and the player's log says so once.
      if (!g_Sync.reportedUploadLimit[kind]) {
        g_Sync.reportedUploadLimit[kind] = true;
        ReportError(
            "CConfigSync::SendFile - %s does not fit in %zu compressed bytes and is not kept "
            "on the server\n",
            kKindNames[kind], CConfigSync::kMaxUploadBytes);
      }
      return;
    }
    // compress has replaced the capacity in length with the bytes really used; the rest of the
    // buffer must not be sent.
    packed.resize(length);
    g_Sync.reportedUploadLimit[kind] = false;
  }
  PacketBuffer packet;
  if (BuildConfigFilePacket(packet, kind, packed)) SendToMainConnection(packet);
}

}  // namespace

void SetConfigSyncNoticeHandler(std::function<void(const char* text)> handler) {
  NoticeHandler() = std::move(handler);
}

void ShowConfigSyncNotice(const char* text) {
  // Diagnostic messages follow the one switch "RuntimeDebugMsg".
  if (g_Config.runtimeDebugMsg && NoticeHandler()) NoticeHandler()(text);
}

void ShowConfigSyncNoticeForKind(const char* format, int32_t kind) {
  if (!g_Config.runtimeDebugMsg) return;
  // A message longer than 95 characters is cut.
  char text[96];
  std::snprintf(text, sizeof text, format, static_cast<int>(kind));
  ShowConfigSyncNotice(text);
}

// A later registration replaces the earlier one. For kinds 0, 1, 3 and 5 a reloader is never
// called, since ReloadKind handles those itself.
void SetConfigFileReloader(int32_t kind, std::function<void()> reload) {
  if (ValidKind(kind)) Reloaders()[kind] = std::move(reload);
}

bool CConfigSync::IsExchangedKind(int32_t kind) {
  // Kind 8 fails and kind 9 passes, so desktop.vls is exchanged once and not twice.
  return ValidKind(kind) && (kind < 2 || (kind % 2) == 1);
}

std::string CConfigSync::FilePath(int32_t kind) {
  if (!ValidKind(kind)) return {};
  const char* name = kKindNames[kind];
  if (kind < 2) return ResolveLikeFileManager(name);
  return std::string(FileManager::getRootDir()) + "Desktop\\common\\" + name;
}

void CConfigSync::Poll(int32_t forced) {
  if (!InWorldFlag || !UsesServerFiles()) return;
  const uint32_t now = ClockNow();
  if (!forced && !g_Sync.due) {
    // Strictly more than the interval: at 300000 ms nothing is due yet, at 300001 it is.
    if (TickDiff(now, g_Sync.lastCheckTick) > kCheckIntervalMs) g_Sync.due = true;
    return;  // the check itself runs on the next call
  }
  // Once a check runs, a push that arrives later is no longer answered with an upload by
  // ReceiveFile.
  g_Sync.syncChoice = 0;
  std::vector<uint8_t> bytes;
  for (int32_t kind = 0; kind < kKindCount; ++kind) {
    if (!IsExchangedKind(kind)) continue;
    if (ReadKindFile(kind, bytes) == ReadResult::kTooLarge) continue;
    const uint32_t sum = SumOf(bytes);
    if (sum == g_Sync.sums[kind]) continue;
    // Stored first: a file the server cannot take is not sent again until
    // it changes.
    g_Sync.sums[kind] = sum;
    SendBytes(kind, bytes);
    // A file edited on disk is thus taken into the running client as well as uploaded.
    if (!forced) ReloadKind(kind);
  }
  g_Sync.due = false;
  // Read again, so the next interval counts from the end of the check and not from its start.
  g_Sync.lastCheckTick = ClockNow();
}

// Sends without comparing or storing the sum, so the file goes out even if unchanged, and a
// missing one goes out as empty.
void CConfigSync::SendFile(int32_t kind) {
  if (!IsExchangedKind(kind)) return;
  std::vector<uint8_t> bytes;
  if (ReadKindFile(kind, bytes) == ReadResult::kTooLarge) return;
  SendBytes(kind, bytes);
}

void CConfigSync::ReceiveFile(int32_t kind, std::span<const uint8_t> data) {
  // Even a push refused below restarts the wait, though a check that is already due still runs.
  g_Sync.lastCheckTick = ClockNow();
  // The kind only indexes the fixed table; kinds that are not exchanged
  // name no file.
  if (!IsExchangedKind(kind)) return;
  // Inflated completely before the disk is touched, so damaged data cannot replace a good file.
  const std::optional<std::vector<uint8_t>> bytes = InflateConfigFile(data);
  if (!bytes) {
    ReportError("CConfigSync::ReceiveFile - the server's %s does not inflate; the old file is kept\n",
                kKindNames[kind]);
    return;
  }
  const std::string path = FilePath(kind);
  // The folder has to exist before the write; kinds 0 and 1 do not live in it.
  if (kind >= 2) platform::MakeDirectories(std::string(FileManager::getRootDir()) + "Desktop\\common");
  if (!SafeRewriteFile(path, *bytes)) {
    ReportError("CConfigSync::ReceiveFile - %s could not be written; the old file is kept\n",
                path.c_str());
    return;
  }
  // Without this the next Poll would see the pushed file as changed and send it back.
  g_Sync.sums[kind] = SumOf(*bytes);
  g_Sync.lastCheckTick = ClockNow();
  ReloadKind(kind);
  // While the choice is set, the file is read from disk again, after the reload, and sent up.
  if (g_Sync.syncChoice) SendFile(kind);
}

uint8_t CConfigSync::GetSyncChoice() { return g_Sync.syncChoice; }
void CConfigSync::SetSyncChoice(uint8_t choice) { g_Sync.syncChoice = choice; }

void CConfigSync::SetQuittingRequest(std::optional<int32_t> request) {
  g_Sync.quittingRequest = request;
}
std::optional<int32_t> CConfigSync::GetQuittingRequest() { return g_Sync.quittingRequest; }

void CConfigSync::ReportServerFilesMode() {
  if (!g_Config.runtimeDebugMsg) return;
  char text[64];
  std::snprintf(text, sizeof text, "Client %s use server config files!",
                UsesServerFiles() ? "WILL" : "WILL NOT");
  ShowConfigSyncNotice(text);
}

bool CConfigSync::BeginLogout(std::optional<int32_t> quittingRequest) {
  if (!UsesServerFiles()) return false;
  // Comes first so that changed files leave ahead of the logout request. Outside the world it does
  // nothing, yet the request is still sent.
  Poll(1);
  // Stored before sending, so it is in place when the answer comes.
  SetQuittingRequest(quittingRequest);
  PacketBuffer packet;
  return BuildLogoutRequest(packet) && SendToMainConnection(packet);
}

bool CConfigSync::IsDue() { return g_Sync.due; }
uint32_t CConfigSync::LastCheckTick() { return g_Sync.lastCheckTick; }
// 0 can mean an unknown kind, an empty file or one not yet summed.
uint32_t CConfigSync::StoredSum(int32_t kind) { return ValidKind(kind) ? g_Sync.sums[kind] : 0; }
void CConfigSync::Reset() { g_Sync = SyncState{}; }

// The sums stay, so the next check uploads only files that changed since. The request is read and
// not cleared; it holds until the next BeginLogout, SetQuittingRequest or Reset.
std::optional<int32_t> CConfigSync::TakeLogoutAnswer() {
  g_Sync.due = false;
  g_Sync.lastCheckTick = 0;
  g_Sync.syncChoice = 0;
  return g_Sync.quittingRequest;
}

bool BuildConfigFilePacket(PacketBuffer& packet, int32_t kind, std::span<const uint8_t> data) {
  // Comes before the mode check, so the notice can appear even when no packet is built.
  ShowConfigSyncNoticeForKind("Sending config file packet to server!  File %d.", kind);
  // Any kind in the table passes, the even ones too; choosing the exchanged kinds is up to the
  // callers. Kinds 0 to 11 fit the single byte written below.
  if (!UsesServerFiles() || !ValidKind(kind)) return false;
  BeginPacket(packet, 0xD0);
  WriteUInt8(packet, static_cast<uint8_t>(kind));
  WriteBytes(packet, data);
  // Asked once at the end for all the writes above.
  return !packet.Failed();
}

bool BuildLogoutRequest(PacketBuffer& packet) {
  ShowConfigSyncNotice("Sending Logout OK packet!");
  if (!UsesServerFiles()) return false;
  BeginPacket(packet, 0xD1);
  WriteUInt8(packet, 1);
  return !packet.Failed();
}

std::optional<std::vector<uint8_t>> InflateConfigFile(std::span<const uint8_t> data) {
  if (data.empty()) return std::vector<uint8_t>{};
  std::vector<uint8_t> out;
  // The inflated size is not known beforehand, so each pass starts over with twice the room. A
  // 20000-byte file fails at 8192 and 16384 and fits at 32768; the eighth pass reaches the cap of
  // 1048576.
  for (size_t capacity = CConfigSync::kFirstInflateBytes;; capacity *= 2) {
    out.resize(capacity);
    // uncompress overwrites length, so it is set to the full capacity on each pass.
    uLongf length = static_cast<uLongf>(capacity);
    const int result =
        uncompress(out.data(), &length, data.data(), static_cast<uLong>(data.size()));
    if (result == Z_OK) {
      out.resize(length);
      return out;
    }
    // Only a full buffer is worth another pass; damaged data would fail again at any size. The cap
    // itself is still tried, so a file of exactly 1048576 bytes is accepted.
    if (result != Z_BUF_ERROR || capacity >= CConfigSync::kMaxInflateBytes) return std::nullopt;
  }
}
