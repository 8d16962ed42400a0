#include "core/memory.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "core/linear_probe.h"
#include "platform/thread_claim.h"

namespace {

// The live objects by address: open addressing in one array, grown when
// half full, an erased slot filled again from the run after it. Every pass
// of the frame asks it about each window and object it walks; a bucket
// list would take a division and a pointer hop per question.
class LiveTable {
 public:
  uint64_t Find(const void* object) const {
    if (slots_.empty()) return 0;
    for (size_t i = Home(object);; i = Next(i)) {
      const Slot& s = slots_[i];
      if (s.object == object) return s.generation;
      if (!s.object) return 0;
    }
  }
  void Set(const void* object, uint64_t generation) {
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    size_t i = Home(object);
    while (slots_[i].object && slots_[i].object != object) i = Next(i);
    if (!slots_[i].object) ++used_;
    slots_[i] = Slot{object, generation};
  }
  void Erase(const void* object) {
    if (slots_.empty()) return;
    size_t hole = Home(object);
    while (slots_[hole].object != object) {
      if (!slots_[hole].object) return;
      hole = Next(hole);
    }
    hole = ShiftRunBack(
        slots_, slots_.size() - 1, hole, [](const Slot& s) { return s.object != nullptr; },
        [this](const Slot& s) { return Home(s.object); });
    slots_[hole] = Slot{};
    --used_;
  }

 private:
  struct Slot {
    const void* object = nullptr;
    uint64_t generation = 0;
  };
  size_t Home(const void* object) const {
    return size_t((uint64_t(reinterpret_cast<uintptr_t>(object)) * 0x9E3779B97F4A7C15ull) >>
                  shift_);
  }
  size_t Next(size_t i) const { return (i + 1) & (slots_.size() - 1); }
  void Grow() {
    std::vector<Slot> old(std::max<size_t>(slots_.size() * 2, 1024));
    old.swap(slots_);
    shift_ = 64 - std::countr_zero(slots_.size());
    used_ = 0;
    for (const Slot& s : old)
      if (s.object) Set(s.object, s.generation);
  }
  std::vector<Slot> slots_;
  size_t used_ = 0;
  int shift_ = 64;
};

struct LiveRegistry {
  std::mutex lock;
  LiveTable live;
  uint64_t nextGeneration = 1;
  // Counts the table's changes; it moves under the lock, after the change.
  std::atomic<uint64_t> changes{1};
};

// One thread, the first to ask (the frame loop's), keeps the answers it was
// last given, each with the count of changes it was given at. While the
// count stands the table gives the same answer, so a frame that asks about
// the same few hundred windows again and again takes the lock only when
// something came or went. An answer read just before another thread's
// change is one the lock could also have given, a moment earlier.
struct CachedAnswer {
  const void* object = nullptr;
  uint64_t generation = 0;
  uint64_t changes = 0;  // 0: never filled
};
constexpr size_t kCachedAnswers = 256;
CachedAnswer g_answers[kCachedAnswers];
constinit platform::ThreadClaim g_answersClaim;

CachedAnswer& AnswerSlot(const void* object) {
  const auto a = uint64_t(reinterpret_cast<uintptr_t>(object));
  return g_answers[((a * 0x9E3779B97F4A7C15ull) >> 56) % kCachedAnswers];
}

// Never destroyed: objects may unregister from static destructors.
LiveRegistry& Registry() {
  static LiveRegistry* registry = new LiveRegistry();
  return *registry;
}

}  // namespace

void* MemAlloc(size_t bytes) { return std::malloc(bytes); }

void MemFree(void* block) {
  if (!IsLivePointer(block)) return;
  std::free(block);
}

uint64_t RegisterLiveObject(const void* object) {
  if (!object) return 0;
  auto& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  const uint64_t generation = r.nextGeneration++;
  r.live.Set(object, generation);
  r.changes.fetch_add(1, std::memory_order_release);
  return generation;
}

void UnregisterLiveObject(const void* object) {
  auto& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.live.Erase(object);
  r.changes.fetch_add(1, std::memory_order_release);
}

uint64_t LiveObjectGeneration(const void* object) {
  if (!IsLivePointer(object)) return 0;
  auto& r = Registry();
  if (!g_answersClaim.Mine()) {
    std::lock_guard<std::mutex> guard(r.lock);
    return r.live.Find(object);
  }
  CachedAnswer& cached = AnswerSlot(object);
  if (cached.object == object && cached.changes == r.changes.load(std::memory_order_acquire))
    return cached.generation;
  std::lock_guard<std::mutex> guard(r.lock);
  cached = CachedAnswer{object, r.live.Find(object), r.changes.load(std::memory_order_relaxed)};
  return cached.generation;
}

bool IsValidObject(const void* object, const char*, int) {
  return LiveObjectGeneration(object) != 0;
}

bool IsLivePointer(const void* pointer) {
  const auto value = reinterpret_cast<uintptr_t>(pointer);
  return value != 0 && value != FreedMemoryPattern;
}
