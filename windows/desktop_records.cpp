// The pending window places of the desktop restore, and the layout save a
// window asks for.
#include "windows/desktop_records.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

std::array<DesktopPendingRecord, kMaxDesktopPendingRecords> g_Pending;
size_t g_PendingCount = 0;

std::function<void()>& DesktopSaver() {
  static std::function<void()> saver;
  return saver;
}

}  // namespace

void QueueDesktopPendingRecord(const DesktopPendingRecord& record) {
  // Past the array's end the window opens where the server puts it.
  if (g_PendingCount >= g_Pending.size()) return;
  g_Pending[g_PendingCount++] = record;
}

void ClearDesktopPendingRecords() { g_PendingCount = 0; }

bool TakeDesktopPendingRecord(int32_t tag, DesktopPendingRecord& record) {
  for (size_t i = 0; i < g_PendingCount; ++i) {
    if (g_Pending[i].tag != tag) continue;
    record = g_Pending[i];
    std::move(g_Pending.begin() + i + 1, g_Pending.begin() + g_PendingCount, g_Pending.begin() + i);
    --g_PendingCount;
    return true;
  }
  return false;
}

std::span<const DesktopPendingRecord> DesktopPendingRecords() {
  return {g_Pending.data(), g_PendingCount};
}

void SaveDesktopNow() {
  if (DesktopSaver()) DesktopSaver()();
}

void SetDesktopSaver(std::function<void()> saver) { DesktopSaver() = std::move(saver); }
