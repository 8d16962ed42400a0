// Configuration-file sync with the server. When the server keeps the
// player's files (UsesServerFiles, core/features.h, the one switch of that
// mode), the client checks them every five minutes in the world and
// uploads each changed one compressed in 0xD0; the server may push a file
// down in the same packet; logging out or quitting waits for its 0xD1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Whether the server keeps the files is UsesServerFiles (core/features.h).
#include "core/features.h"

class PacketBuffer;

class CConfigSync {
 public:
  static constexpr int32_t kKindCount = 12;
  // The kinds whose files are read above the protocol.
  static constexpr int32_t kSkillGroupsKind = 7;
  static constexpr int32_t kMacrosKind = 11;
  static constexpr uint32_t kCheckIntervalMs = 300000;
  // A file is read whole up to this size; a larger one is not exchanged.
  static constexpr size_t kMaxFileBytes = 1u << 20;
  // The compressed form of an upload must fit in this (the server's limit).
  static constexpr size_t kMaxUploadBytes = 4096;
  // A push inflates into a buffer that doubles from the first size up to
  // the cap.
  static constexpr size_t kFirstInflateBytes = 8192;
  static constexpr size_t kMaxInflateBytes = 1u << 20;

  // The periodic check (every frame while in the world in the server-files
  // mode); `forced` checks at once and reloads nothing (logout and quit).
  static void Poll(int32_t forced);
  // Compresses one file and sends it in 0xD0.
  static void SendFile(int32_t kind);
  // Stores a file the server pushed (compressed bytes) and reloads it.
  static void ReceiveFile(int32_t kind, std::span<const uint8_t> data);
  // The path of a kind's file as the client reads it: kinds 0 and 1 where
  // the file manager finds the name (else in the data root), the others
  // "Desktop/common/<name>" under the data root. "" for kinds outside the
  // table.
  static std::string FilePath(int32_t kind);
  // True for the kinds that are summed, sent and written: 0, 1, 3, 5, 7, 9, 11.
  static bool IsExchangedKind(int32_t kind);

  // Use the server's copies (the character-selection check box; set by
  // character creation; byte 9 of the login block).
  static uint8_t GetSyncChoice();
  static void SetSyncChoice(uint8_t choice);
  // Set by the quit action: the logout answer then quits with it; without
  // it the answer returns to the login screen.
  static void SetQuittingRequest(std::optional<int32_t> request);
  static std::optional<int32_t> GetQuittingRequest();
  // Shows "Client WILL / WILL NOT use server config files!" when diagnostic
  // messages are on; called after the character list set the mode.
  static void ReportServerFilesMode();

  // The logout and quit actions in the server-files mode: a forced check,
  // the quitting request, then 0xD1. False when nothing went out (the mode
  // is off or the connection refused it); the caller then logs out at once.
  static bool BeginLogout(std::optional<int32_t> quittingRequest);

  // The server's 0xD1 answer: nothing is due, no check time, no choice;
  // returns the quitting request, which the answer then carries out.
  static std::optional<int32_t> TakeLogoutAnswer();

  // ---- state, for tests ----
  static bool IsDue();
  static uint32_t LastCheckTick();
  static uint32_t StoredSum(int32_t kind);
  // Back to the start: no sums, not due, no choice, no request.
  static void Reset();
};

// 0xD0: the kind byte and the compressed file. Builds nothing (false) when
// the server-files mode is off.
bool BuildConfigFilePacket(PacketBuffer& packet, int32_t kind, std::span<const uint8_t> data);
// 0xD1 with the byte 1; nothing (false) when the mode is off.
bool BuildLogoutRequest(PacketBuffer& packet);
// Server 0xD0 and 0xD1 are handled in handlers/packet_handlers.h.

// The sync's diagnostic messages, shown while "RuntimeDebugMsg" is on, go to
// the handler the world view registers (a system message); without one
// they are not shown.
void SetConfigSyncNoticeHandler(std::function<void(const char* text)> handler);
void ShowConfigSyncNotice(const char* text);
// The same with the kind put into `format` (one %d).
void ShowConfigSyncNoticeForKind(const char* format, int32_t kind);
// The reload of a kind's file after the server pushed it, for the files
// whose readers sit above the protocol (the skill groups, the macros): their
// folders register it. The word lists, the configuration and the speech
// colours are reloaded here.
void SetConfigFileReloader(int32_t kind, std::function<void()> reload);

// Inflates a pushed file: an empty input gives an empty file; none when
// the data does not inflate or inflates past kMaxInflateBytes.
std::optional<std::vector<uint8_t>> InflateConfigFile(std::span<const uint8_t> data);
