// The desktop layout as the windows see it: the saved places that the
// desktop restore (tools/desktop.h) reads from the layout file and that
// each window takes when it opens, and the save of the layout that a
// window's button asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

// A saved window place waiting until that window opens (record tag: the
// kind of window).
struct DesktopPendingRecord {
  int32_t tag = 0;
  uint32_t serial = 0;
  uint8_t minimized = 0;
  uint8_t page = 0;
  int32_t width = 0, height = 0, x = 0, y = 0;
};
inline constexpr size_t kMaxDesktopPendingRecords = 50;
// Takes the first pending record of the tag out of the list; false when
// none waits.
bool TakeDesktopPendingRecord(int32_t tag, DesktopPendingRecord& record);
// The records still waiting, in file order.
std::span<const DesktopPendingRecord> DesktopPendingRecords();
// The desktop restore's side: a record read from the file joins the end
// (past kMaxDesktopPendingRecords its window opens where the server puts
// it); a new reading starts from none.
void QueueDesktopPendingRecord(const DesktopPendingRecord& record);
void ClearDesktopPendingRecords();

// Writes the desktop layout file now (the paperdoll's log-out button). The
// desktop registers its SaveDesktop; until then nothing is written.
void SaveDesktopNow();
void SetDesktopSaver(std::function<void()> saver);
