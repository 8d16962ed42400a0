// What the gump framework asks of the world objects that own its gumps, and
// of the pending target. Declared here and implemented above the model (by
// the world view, which installs it at start-up), so that the framework
// knows the objects only by pointer and never includes the model. Until it
// is installed the framework asks nothing: an owner is of no kind, and
// nothing waits for a target.
#pragma once

#include <cstdint>

class CGump;
class CWorldObject;

class GumpWorldLink {
 public:
  virtual bool IsPlayer(const CWorldObject& object) const = 0;
  virtual bool IsMobile(const CWorldObject& object) const = 0;
  virtual bool IsCorpse(const CWorldObject& object) const = 0;
  virtual bool IsContainer(const CWorldObject& object) const = 0;
  virtual uint32_t SerialOf(const CWorldObject& object) const = 0;
  // The serial of the player's mobile (0 before the player is known).
  virtual uint32_t PlayerSerial() const = 0;
  // The container or mobile that holds the object, or null.
  virtual CWorldObject* HolderOf(const CWorldObject& object) const = 0;
  // A gump that goes: the object stops naming it as its open gump or, for a
  // container, its open container gump.
  virtual void ForgetGump(CWorldObject& object, const CGump* gump) const = 0;
  // The target cursor's answer: the next object picked goes to `callback`
  // (of the target kind), until it is cleared.
  virtual void SetPendingTarget(void (*callback)(CWorldObject* picked), int32_t kind) const = 0;
  virtual void ClearPendingTarget() const = 0;

 protected:
  ~GumpWorldLink() = default;
};

// The one link, installed once; null until then.
void SetGumpWorldLink(const GumpWorldLink* link);
const GumpWorldLink* GetGumpWorldLink();
