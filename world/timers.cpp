/*
 * Runs countdown timers in whole calendar seconds and keeps the buff records that the buff window
 * is drawn from. A server update enters at UpdateFromServer: mode 0 stores the record, starts or
 * restarts the timer and shows the icon, and mode 1 takes all three away. The buff type ties them
 * together, as it is the masterId of record, timer and icon alike. Remaining times move only when
 * CheckTimers is called with the current time. RebuildBuffGump fills the window again from the
 * stored records.
 */
#include "world/timers.h"

#include <algorithm>
#include <cstring>

#include "core/report.h"
#include "platform/clock.h"
#include "world/environment.h"
#include "world/window_manager.h"

CTimerManager g_TimerManager;

// ---- CTimer -----------------------------------------------------------------------------------

CTimer::CTimer() : lastCheckTime(platform::CalendarSeconds()) {
  ReportPrint("CTimer::CTimer - Default contstructor\n");
}

CTimer::CTimer(int32_t t, int32_t len, int32_t master) {
  ReportPrint("CTimer::CTimer - 1 arg constructor timer length  = %d\n", len);
  length = len;
  startTime = platform::CalendarSeconds();
  type = t;
  ReportPrint("CTimer::CTimer - 1 arg constructor timer type  = %d\n", t);
  // Seeded with the full length, so the time left reads correctly before the first check.
  timeLeft = len;
  ReportPrint("CTimer::CTimer - 1 arg constructor timer left  = %f\n", timeLeft);
  // Counting from the start puts the first effective check of a type 1 timer five seconds later.
  lastCheckTime = startTime;
  masterId = master;
}

// Copies the start and last check times but sets the time left back to the full length. A
// 60-second timer with 20 left gives a copy that reads 60 until its next effective check.
CTimer::CTimer(const CTimer& o)
    : length(o.length),
      type(o.type),
      startTime(o.startTime),
      timeLeft(o.length),
      masterId(o.masterId),
      lastCheckTime(o.lastCheckTime) {
  ReportPrint("CTimer::CTimer - Copy constructor timer left  = %f\n", timeLeft);
}

// Type 0 is evaluated on every call, type 1 at most once in five seconds, other types not at all.
// False can therefore also mean that nothing was evaluated, even after the end has passed.
bool CTimer::CheckExpired(int64_t now) {
  const int64_t elapsed = now - startTime;
  const int64_t sinceLast = now - lastCheckTime;
  if (type == 1) {
    if (sinceLast < 5) return false;
  } else if (type != 0) {
    return false;
  }
  lastCheckTime = now;
  // The comparison is strict: with length 30 and start 1000, a check at 1030 sets the time left to
  // 0 but returns false, and one at 1031 returns true.
  if (length < elapsed) {
    timeLeft = 0.0;
    return true;
  }
  timeLeft = static_cast<double>(std::max<int64_t>(0, length - elapsed));
  return false;
}

// Drops the fraction, so 9.9 becomes 9. The time left keeps its earlier value until the next
// effective check.
void CTimer::Restart(double seconds) {
  length = static_cast<int32_t>(seconds);
  startTime = platform::CalendarSeconds();
}

// ---- CTimerManager ----------------------------------------------------------------------------

int32_t CTimerManager::AddTimer(const CTimer& timer) {
  // Ids count upward and are not handed out again after a removal, so an old id finds no timer
  // rather than a newer one.
  const int32_t id = nextId_++;
  ReportPrint("CTimerManager::AddTimer - receiving timer with timeleft  = %f\n", timer.timeLeft);
  auto it = timers_.insert_or_assign(id, CTimer(timer)).first;
  ReportPrint("CTimerManager::AddTimer - timeleft  = %f for id %d\n", it->second.timeLeft, id);
  return id;
}

// An id that is not in the map is ignored.
void CTimerManager::RestartTimer(int32_t id, int32_t seconds) {
  auto it = timers_.find(id);
  if (it != timers_.end()) it->second.Restart(seconds);
}

void CTimerManager::RemoveTimer(int32_t id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  ReportPrint("CTimerManager::RemoveTimer - for timer id  %d\n", id);
  timers_.erase(it);
}

// The result of CheckExpired is dropped: an expired timer stays in the map with 0 left, still
// counts for DoesTimerExist, and goes only through RemoveTimer or a reset.
void CTimerManager::CheckTimers(int64_t now) {
  for (auto& [id, timer] : timers_) {
    ReportPrint("CTimerManager::CheckTimers - checking timerid  = %d\n", id);
    ReportPrint("CTimerManager::CheckTimers - new timer with timeleft  = %f\n", timer.timeLeft);
    timer.CheckExpired(now);
  }
}

// Gives 0 for an unknown id as well as for an expired timer, so the two cannot be told apart here.
double CTimerManager::GetTimeLeft(int32_t id) const {
  auto it = timers_.find(id);
  return it == timers_.end() ? 0.0 : it->second.timeLeft;
}

bool CTimerManager::DoesTimerExist(int32_t masterId) const {
  bool found = false;
  for (const auto& [id, timer] : timers_)
    if (timer.masterId == masterId) {
      found = true;
      break;
    }
  ReportPrint("CTimerManager::DoesTimerExist = %d for master id %d\n", found ? 1 : 0, masterId);
  return found;
}

// Returns the first match, or -1 when there is none. UpdateFromServer adds a timer only when the
// master has none, which keeps the match unique for buffs.
int32_t CTimerManager::FindTimerId(int32_t masterId) const {
  for (const auto& [id, timer] : timers_)
    if (timer.masterId == masterId) return id;
  return -1;
}

void CTimerManager::ResetForTests() {
  timers_.clear();
  nextId_ = 0;
}

// ---- the buff repository ----------------------------------------------------------------------

namespace {
// A function-local static is built on first use, so the order in which files initialise their
// globals does not matter.
std::vector<CBuffRecord>& Store() {
  static std::vector<CBuffRecord> records;
  return records;
}
// Both ends belong to the range, which makes 48 types.
bool IsBuffType(int32_t type) { return type >= 1001 && type <= 1048; }
}  // namespace

void InitBuffUpdate(BuffUpdate* u) {
  // The entry id is set aside because the reset below wipes the whole structure.
  const int32_t entryId = u->entryId;
  *u = BuffUpdate{};
  u->entryId = entryId;
  std::fill_n(u->titleArgs, 101, uint16_t{0xFFFF});
  std::fill_n(u->secondArgs, 101, uint16_t{0xFFFF});
  std::fill_n(u->descriptionArgs, 101, uint16_t{0xFFFF});
}

void InitBuffIconInfo(BuffIconEntry* e) {
  *e = BuffIconEntry{};
  std::fill_n(e->titleArgs, 100, uint16_t{0xFFFF});
  std::fill_n(e->descriptionArgs, 100, uint16_t{0xFFFF});
}

// Hands out the live vector: storing or removing a record can invalidate references and iterators
// taken from it.
const std::vector<CBuffRecord>& CDataRepository::Records() { return Store(); }

void CDataRepository::FillRecordFromUpdate(CBuffRecord* r, const BuffUpdate& u) {
  r->titleCliloc = u.titleCliloc;
  // The copy size comes from the record, so the update's array must be at least as large.
  std::memcpy(r->titleArgs, u.titleArgs, sizeof r->titleArgs);
  r->secondCliloc = u.secondCliloc;
  r->descriptionCliloc = u.descriptionCliloc;
  std::memcpy(r->descriptionArgs, u.descriptionArgs, sizeof r->descriptionArgs);
  r->value = u.value;
  r->flag1 = u.flag1;
  r->flag2 = u.flag2;
  r->flag3 = u.flag3;
  r->duration = u.duration;
  r->masterId = u.buffType;
  r->entryId = u.entryId;
}

void CDataRepository::FillIconFromUpdate(BuffIconEntry* e, const BuffUpdate& u) {
  // Type 0 leaves the entry as InitBuffIconInfo made it.
  if (u.buffType == 0) return;
  e->duration = u.duration;
  e->titleCliloc = u.titleCliloc;
  e->descriptionCliloc = u.descriptionCliloc;
  std::copy_n(u.titleArgs, 100, e->titleArgs);
  std::copy_n(u.descriptionArgs, 100, e->descriptionArgs);
  e->masterId = u.buffType;
  // The first non-zero value picks the art: component 0, subAbility 1005 and buffType 1010 look up
  // 1005. The masterId stays 1010, so the timer is still found.
  const int32_t key = u.component != 0 ? u.component : u.subAbility != 0 ? u.subAbility : u.buffType;
  e->iconArt = CBuffIconTable::GetIconArt(key);
}

void CDataRepository::FillIconFromRecord(BuffIconEntry* e, const CBuffRecord& r) {
  const int32_t art = CBuffIconTable::GetIconArt(r.masterId);
  // Without art the entry is left untouched, and the caller's test then sees the iconArt it
  // started with.
  if (art == -1) return;
  e->iconArt = art;
  e->duration = r.duration;
  e->titleCliloc = r.titleCliloc;
  std::copy_n(r.titleArgs, 100, e->titleArgs);
  e->descriptionCliloc = r.descriptionCliloc;
  std::copy_n(r.descriptionArgs, 100, e->descriptionArgs);
  // The buff type finds the buff's timer (the entry id would find none).
  e->masterId = r.masterId;
}

// Replaces by erasing and appending, so each type is held once and a refreshed buff moves to the
// end, which is also the order RebuildBuffGump adds icons in.
void CDataRepository::StoreRecord(const BuffUpdate& u) {
  if (!IsBuffType(u.buffType)) return;
  CBuffRecord record;
  FillRecordFromUpdate(&record, u);
  auto& store = Store();
  auto it = std::find_if(store.begin(), store.end(),
                         [&](const CBuffRecord& r) { return r.masterId == u.buffType; });
  if (it != store.end()) store.erase(it);
  store.push_back(record);
}

// Modes other than 0 and 1 do nothing, and neither does a type outside 1001..1048.
void CDataRepository::UpdateFromServer(BuffUpdate u, int32_t mode) {
  const int32_t master = u.buffType;
  if (mode == 0) {
    StoreRecord(u);
    if (!IsBuffType(master)) return;
    BuffIconEntry entry;
    InitBuffIconInfo(&entry);
    FillIconFromUpdate(&entry, u);
    // A buff without art keeps its stored record but gets no timer and no icon.
    if (entry.iconArt == -1) return;
    if (u.duration > 0) {
      if (!g_TimerManager.DoesTimerExist(master)) {
        // Type 1 limits the evaluation to once in five seconds, so the time left moves in steps.
        entry.timerId = g_TimerManager.AddTimer(CTimer(1, u.duration, master));
        ReportPrint(
            "CDataRepository::UpdateFromServer - creating timer for master id %d with timeleft = "
            "%f for timer id = %d\n",
            master, g_TimerManager.GetTimeLeft(entry.timerId), entry.timerId);
      } else {
        g_TimerManager.RestartTimer(g_TimerManager.FindTimerId(master), u.duration);
      }
    } else if (g_TimerManager.DoesTimerExist(master)) {
      // A duration of 0 or less means no countdown, so a timer left from an earlier update of this
      // buff has to go.
      g_TimerManager.RemoveTimer(g_TimerManager.FindTimerId(master));
    }
    WindowManager* windows = GetEnvironment().windows;
    // Without an open window the record and timer are still kept, and RebuildBuffGump can show the
    // buff later.
    if (windows && windows->HasBuffIconsWindow()) {
      if (windows->BuffIconsWindowHasIcon(entry)) {
        ReportPrint("CDataRepository::UpdateFromServer - UpdateAdd update icon for master id  = %d\n",
                    master);
        windows->UpdateBuffIcon(entry);
      } else {
        ReportPrint("CDataRepository::UpdateFromServer - UpdateAdd add icon for master id  = %d\n",
                    master);
        windows->AddBuffIcon(entry, 0);
      }
      windows->RedrawBuffIcons();
    }
    return;
  }
  if (mode != 1 || !IsBuffType(master)) return;
  auto& store = Store();
  auto it = std::find_if(store.begin(), store.end(),
                         [&](const CBuffRecord& r) { return r.masterId == master; });
  if (it != store.end()) store.erase(it);
  BuffIconEntry entry;
  // The entry is built only to tell the window which icon to take out; it is not stored.
  InitBuffIconInfo(&entry);
  FillIconFromUpdate(&entry, u);
  if (entry.iconArt == -1) return;
  ReportPrint("CDataRepository::UpdateFromServer - UpdateRemove icon for master id  = %d, gumpid = %d\n",
              master, entry.iconArt);
  WindowManager* windows = GetEnvironment().windows;
  if (windows) windows->RemoveBuffIcon(entry);
  const int32_t id = g_TimerManager.FindTimerId(master);
  // Normal for a buff that came with no duration, as mode 0 gives it no timer.
  if (id == -1) {
    ReportPrint(
        "CDataRepository::UpdateFromServer - UpdateRemove could not find timer for master id  = %d\n",
        master);
  } else {
    ReportPrint("CDataRepository::UpdateFromServer - UpdateRemove removing timer id  = %d\n", id);
    g_TimerManager.RemoveTimer(id);
  }
  if (windows) windows->RedrawBuffIcons();
}

void CDataRepository::RebuildBuffGump() {
  WindowManager* windows = GetEnvironment().windows;
  // Leaves the records alone, so a call before the window exists loses nothing.
  if (!windows || !windows->HasBuffIconsWindow()) return;
  windows->ClearBuffIcons();
  // Redrawing is held back while the icons are added, and one redraw follows at the end.
  windows->SuspendBuffIconsRedraw();
  for (const CBuffRecord& r : Store()) {
    BuffIconEntry entry;
    InitBuffIconInfo(&entry);
    FillIconFromRecord(&entry, r);
    if (entry.iconArt != -1) windows->AddBuffIcon(entry, 1);
  }
  windows->ResumeBuffIconsRedraw();
  windows->RedrawBuffIcons();
}

// Empties the window and the records but leaves the timers running; a later timed update of the
// same type restarts the one it finds.
void CDataRepository::Clear() {
  if (WindowManager* windows = GetEnvironment().windows) windows->ClearBuffIcons();
  Store().clear();
}
