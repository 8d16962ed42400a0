// Memory helpers and object liveness.
//
// Live world objects and gumps register themselves (constructor) and
// unregister (destructor). Liveness is decided from that registry alone,
// never by reading through a pointer that may already be freed. A pointer
// remembered across ticks is better held as a LiveRef, which also notices
// when the address has been reused by a newer object.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t ObjectCookie = 0xFEEDBEEFu;
constexpr uintptr_t FreedMemoryPattern = 0xDDDDDDDDu;

void* MemAlloc(size_t bytes);
// Ignores null and the freed-memory pattern.
void MemFree(void* block);

// Generation number of a registered object; 0 means not live.
uint64_t RegisterLiveObject(const void* object);
void UnregisterLiveObject(const void* object);
uint64_t LiveObjectGeneration(const void* object);

// True when the pointer names a live registered object. The file and line
// name the caller for diagnostics only.
bool IsValidObject(const void* object, const char* file = nullptr, int line = 0);
// Not null and not the freed-memory fill.
bool IsLivePointer(const void* pointer);

// A pointer plus the generation it had when taken.
template <typename T>
class LiveRef {
 public:
  LiveRef() = default;
  explicit LiveRef(T* object)
      : object_(object), generation_(object ? LiveObjectGeneration(object) : 0) {}
  // The object when it is still the same live object, else null.
  T* Get() const {
    if (!object_ || generation_ == 0) return nullptr;
    return LiveObjectGeneration(object_) == generation_ ? object_ : nullptr;
  }
  explicit operator bool() const { return Get() != nullptr; }
  void Reset() { object_ = nullptr; generation_ = 0; }

 private:
  T* object_ = nullptr;
  uint64_t generation_ = 0;
};
