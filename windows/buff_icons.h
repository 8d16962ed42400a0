// The buff-icon window as the buff repository drives it, and the icon art
// of each buff.
#pragma once

#include <cstdint>
#include <vector>

#include "world/timers.h"

class CBuffIconTable {
 public:
  // The gump art of a buff type (or another key 0..2999); -1 for none.
  static int32_t GetIconArt(int32_t key);
};

class CBuffIconsGump {
 public:
  void AddIcon(BuffIconEntry entry, int32_t fillTimerId);
  void RemoveIcon(BuffIconEntry entry);
  bool HasIcon(const BuffIconEntry& entry) const;
  void UpdateIcon(BuffIconEntry entry);
  void ClearIcons();
  void SuspendRedraw();
  void ResumeRedraw();
  void Redraw();

  std::vector<BuffIconEntry> icons;
  bool redrawSuspended = false;
  int32_t redrawCount = 0;
};
// The open buff-icon window, or null.
extern CBuffIconsGump* g_BuffIconsGump;
