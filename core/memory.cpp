#include "core/memory.h"

#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace {

struct LiveRegistry {
  std::mutex lock;
  std::unordered_map<const void*, uint64_t> live;
  uint64_t nextGeneration = 1;
};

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
  r.live[object] = generation;
  return generation;
}

void UnregisterLiveObject(const void* object) {
  auto& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  r.live.erase(object);
}

uint64_t LiveObjectGeneration(const void* object) {
  if (!IsLivePointer(object)) return 0;
  auto& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.live.find(object);
  return it == r.live.end() ? 0 : it->second;
}

bool IsValidObject(const void* object, const char*, int) {
  return LiveObjectGeneration(object) != 0;
}

bool IsLivePointer(const void* pointer) {
  const auto value = reinterpret_cast<uintptr_t>(pointer);
  return value != 0 && value != FreedMemoryPattern;
}
