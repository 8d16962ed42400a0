// Buff timers, counted in calendar seconds, and the buff repository.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

// One countdown. Seconds are kept in 64 bits.
class CTimer {
 public:
  CTimer();
  CTimer(int32_t type, int32_t length, int32_t masterId);
  CTimer(const CTimer& other);
  CTimer& operator=(const CTimer&) = default;

  bool CheckExpired(int64_t now);
  double GetTimeLeft() const { return timeLeft; }
  int32_t GetMasterId() const { return masterId; }
  void Restart(double seconds);

  int32_t length = 0;
  int32_t type = 0;  // 0 every check, 1 at most every 5 s, other never
  int64_t startTime = 0;
  double timeLeft = 0.0;
  int32_t masterId = -1;
  int64_t lastCheckTime = 0;
};

class CTimerManager {
 public:
  int32_t AddTimer(const CTimer& timer);
  void RestartTimer(int32_t id, int32_t seconds);
  void RemoveTimer(int32_t id);
  void CheckTimers(int64_t nowSeconds);
  // 0 for an id that does not exist.
  double GetTimeLeft(int32_t id) const;
  bool DoesTimerExist(int32_t masterId) const;
  int32_t FindTimerId(int32_t masterId) const;

  const std::map<int32_t, CTimer>& Timers() const { return timers_; }
  // Forgets every timer and restarts the ids (tests).
  void ResetForTests();

 private:
  std::map<int32_t, CTimer> timers_;
  int32_t nextId_ = 0;
};
extern CTimerManager g_TimerManager;

// One entry of the buff packet as its handler passes it on.
struct BuffUpdate {
  int32_t entryId = 0;
  int32_t buffType = 0;
  int32_t subAbility = 0;
  int32_t component = 0;
  int32_t titleCliloc = -1;
  uint16_t titleArgs[102] = {};
  int32_t secondCliloc = -1;
  uint16_t secondArgs[102] = {};
  int32_t descriptionCliloc = -1;
  uint16_t descriptionArgs[102] = {};
  float value = 0.0f;
  int32_t smallValue = 0;
  uint8_t flag1 = 0, flag2 = 0, flag3 = 0;
  int32_t duration = -1;
};
void InitBuffUpdate(BuffUpdate* update);

// One icon of the buff-icon window.
struct BuffIconEntry {
  int32_t iconArt = -1;
  int32_t duration = -1;
  int32_t timerId = -1;
  int32_t titleCliloc = -123;
  uint16_t titleArgs[102] = {};
  int32_t descriptionCliloc = -123;
  uint16_t descriptionArgs[102] = {};
  int32_t masterId = -1;
};
void InitBuffIconInfo(BuffIconEntry* entry);

class CBuffIconTable {
 public:
  // The gump art of a buff type (or another key 0..2999); -1 for none.
  static int32_t GetIconArt(int32_t key);
};

struct CBuffRecord {
  int32_t titleCliloc = -1;
  uint16_t titleArgs[102] = {};
  int32_t secondCliloc = -1;
  int32_t descriptionCliloc = -1;
  uint16_t descriptionArgs[102] = {};
  float value = 0.0f;
  uint8_t flag1 = 0, flag2 = 0, flag3 = 0;
  int32_t duration = -1;
  int32_t masterId = -1;
  int32_t entryId = 0;
};

// The buff records the server sent, with their icons and timers.
class CDataRepository {
 public:
  // mode 0 adds or refreshes, mode 1 removes.
  static void UpdateFromServer(BuffUpdate update, int32_t mode);
  static void RebuildBuffGump();
  // Drops every buff record (the timers stay).
  static void Clear();

  static void StoreRecord(const BuffUpdate& update);
  static void FillRecordFromUpdate(CBuffRecord* record, const BuffUpdate& update);
  static void FillIconFromUpdate(BuffIconEntry* entry, const BuffUpdate& update);
  static void FillIconFromRecord(BuffIconEntry* entry, const CBuffRecord& record);
  static const std::vector<CBuffRecord>& Records();
};
