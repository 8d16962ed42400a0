/*
 * Splits a corpse or a qualifying mobile that reaches below its anchor into horizontal bands 44
 * pixels high, each placed one tile further along the diagonal, so that a walk over the grid meets
 * each band in its own cell. MakeDrawSlices creates the proxies, and each one puts itself at the
 * head of the target's chain and is then linked into the grid. ReleaseDrawSlices empties that
 * chain from the head; a destroyed proxy takes itself out of both.
 */
#include <algorithm>

#include "core/memory.h"
#include "core/report.h"
#include "core/equip_conv.h"
#include "world/cell_grid.h"
#include "world/picking.h"
#include "world/view_projection.h"
#include "world/world_draw.h"

namespace {
constexpr int32_t kMaxBands = 63;  // from the 64th band on the cells wrap onto the target
}  // namespace

CDrawSliceProxy::CDrawSliceProxy(int32_t px, int32_t py, int32_t top, int32_t bottom,
                                 CContainerItem* t)
    : bandTop(top), bandBottom(bottom), target(t) {
  if (t == nullptr) ReportFatal("%s", "");
  x = int16_t(px);
  y = int16_t(py);
  auto* head = static_cast<CDrawSliceProxy*>(t->sliceChain);
  chainNext = head;
  if (head) head->chainPrev = this;
  t->sliceChain = this;
  screenRect = WorldRect{t->screenRect.left, top, t->screenRect.right, bottom};
  columnKey = t->columnKey;
  drawZ = t->drawZ;
  depthKey = x + y;
}

CDrawSliceProxy::~CDrawSliceProxy() {
  if (placed) UnlinkFromGrid();
  if (chainNext) chainNext->chainPrev = chainPrev;
  if (chainPrev) {
    chainPrev->chainNext = chainNext;
  } else if (target && target->sliceChain == this) {
    // Without a predecessor this proxy is the chain head. ReleaseDrawSlices relies on this step:
    // its loop ends only once the head has moved on to null.
    target->sliceChain = chainNext;
  }
  chainNext = chainPrev = nullptr;
  target = nullptr;
}

void CDrawSliceProxy::LinkIntoGrid() { InsertIntoCell(this, cellX, cellY); }
void CDrawSliceProxy::UnlinkFromGrid() { UnlinkFromCell(this, cellX, cellY); }

bool CDrawSliceProxy::IsHiddenFromView() {
  if (!placed || target == nullptr) return true;
  return target->IsHiddenFromView();
}

void MakeDrawSlices(CContainerItem* target, int32_t cx, int32_t cy) {
  const bool corpse = target->IsCorpse();
  CMobile* mobile = target->IsMobile() ? static_cast<CMobile*>(target) : nullptr;
  if (!corpse && !(mobile && MobileMakesSlices(mobile))) return;
  const int32_t a = target->anchorY, b = target->screenRect.bottom;
  if (a >= b) return;
  auto make = [&](int32_t k, int32_t top, int32_t bottom) {
    auto* proxy = new CDrawSliceProxy(target->x + k, target->y + k, top, bottom, target);
    // The mask wraps at the grid edge: with cx = 62, band 3 lands in column 65 & 63 = 1.
    proxy->cellX = (cx + k) & 63;
    proxy->cellY = (cy + k) & 63;
    proxy->LinkIntoGrid();
  };
  if (mobile && mobile->layers[25]) {
    const int32_t g = mobile->layers[25]->graphic;
    // These mounts get an extra band across the anchor, besides the regular first one: with a =
    // 100 it covers 78 to 122, in the same cell as 100 to 144.
    if ((g == 16016 || g == 16020 || g == 16024 || g == 16061 || g == 16062) && g_MobTypeTable &&
        g_MobTypeTable->IsAnimalLike(GetMountBody(g)))
      make(1, a - 22, std::min(b, a + 22));
  }
  for (int32_t k = 1; k <= kMaxBands; ++k) {
    // With a = 100 and b = 210 the bands are 100-144, 144-188 and 188-210, the last one cut at b.
    const int32_t t = a + 44 * (k - 1);
    if (t >= b) break;
    make(k, t, std::min(b, t + 44));
  }
}

void ReleaseDrawSlices(CContainerItem* target) {
  while (auto* proxy = static_cast<CDrawSliceProxy*>(target->sliceChain)) {
    proxy->Release();  // its destructor moves the chain head on
  }
}
