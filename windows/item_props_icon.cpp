#include "windows/item_props_icon.h"

#include <algorithm>

#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "view/cursor.h"

CItemPropertiesIconGump::CItemPropertiesIconGump(CItemPropGump* owner, int32_t px, int32_t py)
    : CIconGump(px, py), popup(owner) {
  debugName = "ItemPropertiesIcon gump";
  // RefreshItemProperties creates this window in modes 2 and 3 only, so two arts are enough.
  const int32_t art =
      ItemPropsMode == 2 ? CItemPropGump::kFollowArt : CItemPropGump::kClickArt;
  int32_t w = 0, h = 0;
  GetGumpSize(art, w, h);
  if (GumpImage* image = ResetIconImage(std::max(w, 1), std::max(h, 1)))
    DrawGumpClipped(SpanCopy, art, GumpRect{0, 0, image->width, image->height}, 0, 0,
                    image->pixels.data(), image->width, image->height);
}

CItemPropertiesIconGump::~CItemPropertiesIconGump() {
  if (CGump* p = popup.Get(); p && p->IsItemPropGump()) {
    auto* owner = static_cast<CItemPropGump*>(p);
    // Unhooks itself only if the popup still points here, so a newer icon's link is left alone.
    if (owner->iconWindow.Get() == this) owner->iconWindow.Reset();
  }
}

bool CItemPropertiesIconGump::HitTest(int32_t px, int32_t py) {
  if (!visible) return false;
  const GumpImage* image = FrameImage(0);
  if (!image || px < 0 || py < 0 || px >= image->width || py >= image->height) return false;
  // Zero pixels let the mouse through.
  return image->At(px, py) != 0;
}

void CItemPropertiesIconGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  GumpHandle self(this);
  BringToFront(0);
  // Raising the window may destroy it.
  if (!self.Get()) return;
  press.Down(px, py);
}

void CItemPropertiesIconGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  press.Move(*this, px, py);
}

void CItemPropertiesIconGump::HandleLeftButtonUp(int32_t px, int32_t py) {
  if (!press.Up()) return;
  GumpHandle self(this);
  Activate(px, py);
  // The mode change deletes this window: nothing more is touched then.
  if (!self.Get()) return;
}

void CItemPropertiesIconGump::Activate(int32_t, int32_t) { SetItemPropsMode(ItemPropsMode + 1, true); }
