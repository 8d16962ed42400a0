/*
 * Implements the base window object, a gump, which lives in a tree of doubly linked sibling lists.
 * The head of a list is its front: drawing walks from tail to head so that front gumps land on
 * top, while hit testing walks from head to tail so that the front gump wins. Positions are
 * relative to the parent, and LocalToScreen adds them up along the parent chain before anything is
 * drawn or saved. Construction puts a gump in no list; Link does that, and the destructor clears
 * the global handles, deletes the children and unlinks. The virtual defaults at the end do little,
 * so that a derived class overrides what it needs.
 */
#include "ui/gump.h"

#include <algorithm>

#include "core/window_state.h"
#include "core/wide_string.h"
#include "ui/draw.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/blit.h"
#include "ui/cursor.h"
#include "ui/world_link.h"

GumpHandle FocusedGump;

namespace {
// One hook shared by all gumps. Null means no hook, and HandleMouseLeave tests for that before
// calling.
void (*g_MouseLeaveHandler)() = nullptr;
}  // namespace

void SetGumpMouseLeaveHandler(void (*handler)()) { g_MouseLeaveHandler = handler; }

CGump::CGump() {
  RegisterLiveObject(this);
  cookie = ObjectCookie;
}

// The third number is accepted but ignored. The gump is not linked here, so a caller that wants it
// listed must still call Link.
CGump::CGump(int32_t x_, int32_t y_, int32_t, CWorldObject* owner_, int32_t frameCount_,
             int32_t width_, int32_t height_) {
  RegisterLiveObject(this);
  x = x_;
  y = y_;
  owner = LiveRef<CWorldObject>(owner_);
  // A negative count becomes zero, and then no frame table is made; FrameImage copes with the
  // missing table.
  frameCount = std::max(frameCount_, 0);
  width = width_;
  height = height_;
  // Rounds the width up to a multiple of 8: 50 gives 57 & ~7 = 56, while 48 stays 48.
  rowStride = (width + 7) & ~7;
  normalX = minimizedX = x;
  normalY = minimizedY = y;
  // The table starts with null entries. SetFrameImage creates the images, so FrameImage can return
  // null even for an index in range.
  if (frameCount > 0) frames = std::make_unique<std::unique_ptr<GumpImage>[]>(size_t(frameCount));
  const GumpWorldLink* link = GetGumpWorldLink();
  // With artId at 0 instead of a negative value, HitTest asks the gump art for its size and pixels
  // and not the frame image.
  if (CWorldObject* o = owner.Get(); o && link && link->IsPlayer(*o)) artId = 0;
  cookie = ObjectCookie;
}

CGump::~CGump() {
  // Column 0 with row 0 means that no minimized slot is held; a slot with just one of them zero is
  // still freed.
  if (minimizedCellColumn != 0 || minimizedCellRow != 0)
    FreeMinimizedSlot(minimizedCellColumn, minimizedCellRow);
  AdvanceCursorsPast(this);
  if (CapturedGump.Get() == this) CapturedGump.Reset();
  if (HoverGump.Get() == this) HoverGump.Reset();
  if (FocusedGump.Get() == this) ReleaseFocus();
  if (ModalGump.Get() == this) ModalGump.Reset();
  // Waiting gumps hold their owner through a weak handle, so nothing of
  // theirs names this gump once it is gone.
  if (CWorldObject* o = owner.Get()) {
    if (const GumpWorldLink* link = GetGumpWorldLink()) link->ForgetGump(*o, this);
  }
  // Children may unlink each other while they go, so the next one is read
  // from the sweep cursor, which every destructor advances.
  const int32_t oldDeleting = DeletingChildrenFlag;
  // Both sweep globals are saved because destructors nest: deleting a child runs this same code
  // for its own children, and the outer sweep must find its state again.
  CGump* const oldCursor = g_SweepCursor;
  DeletingChildrenFlag = 1;
  g_SweepCursor = firstChild;
  while (CGump* child = g_SweepCursor) {
    if (!IsValidObject(child)) break;
    // The cursor moves on before the delete, so the loop never reads a freed child.
    g_SweepCursor = child->next;
    delete child;
  }
  DeletingChildrenFlag = oldDeleting;
  // If an outer sweep was about to visit this gump, it is sent on to the next sibling. With B
  // being deleted and the cursor on C, deleting C as well leaves the cursor on D. This must come
  // before Unlink, which clears next.
  g_SweepCursor = oldCursor == this ? next : oldCursor;
  Unlink();
  frames.reset();
  cookie = 0;
  UnregisterLiveObject(this);
}

void CGump::Unlink() {
  // References to the real list ends, so the code below serves child lists and the top-level list
  // alike. The parent field must still name the list the gump is in.
  CGump*& head = parent ? parent->firstChild : g_TopLevelHead;
  CGump*& tail = parent ? parent->lastChild : g_TopLevelTail;
  // A gump alone in its list has no neighbours, so the head test is what recognises it. An
  // unlisted gump returns at once, which makes repeated calls harmless.
  const bool listed = prev || next || head == this;
  if (!listed) return;
  if (head == this) head = next;
  if (tail == this) tail = prev;
  if (next) next->prev = prev;
  if (prev) prev->next = next;
  next = prev = nullptr;
}

void CGump::Link(CGump* newParent, bool atFront) {
  // Linking a gump that is already in a list moves it: linking it twice
  // would make the list a cycle.
  Unlink();
  // Changed only after Unlink, which uses the old parent to find the list to leave. A null parent
  // selects the top-level list.
  parent = newParent;
  CGump*& head = parent ? parent->firstChild : g_TopLevelHead;
  CGump*& tail = parent ? parent->lastChild : g_TopLevelTail;
  if (atFront) {
    prev = nullptr;
    next = head;
    if (head) head->prev = this;
    head = this;
    // An empty list needs both ends set to this gump.
    if (!tail) tail = this;
  } else {
    next = nullptr;
    prev = tail;
    if (tail) tail->next = this;
    tail = this;
    if (!head) head = this;
  }
}

// Adds to the values passed in. Point 3,4 in a gump at 10,20 whose parent is at 100,50 becomes
// 113,74. The viewport offset is added once, however many gumps in the chain are viewport
// relative.
void CGump::LocalToScreen(int32_t& px, int32_t& py) const {
  bool viewport = false;
  for (const CGump* g = this; g && IsValidObject(g); g = g->parent) {
    px += g->x;
    py += g->y;
    viewport = viewport || g->IsViewportRelative();
  }
  if (viewport) {
    px += ViewportOffset.x;
    py += ViewportOffset.y;
  }
}

void CGump::ScreenToLocal(int32_t& px, int32_t& py) const {
  // Converting 0,0 gives the gump's screen origin, and subtracting that undoes LocalToScreen: with
  // origin 110,70, point 113,74 becomes 3,4.
  int32_t ox = 0, oy = 0;
  LocalToScreen(ox, oy);
  px -= ox;
  py -= oy;
}

GumpRect CGump::ScreenRectangle() const {
  int32_t sx = 0, sy = 0;
  LocalToScreen(sx, sy);
  // A minimized gump is measured by its minimized size. Right and bottom lie one past the last
  // pixel.
  const int32_t w = minimized ? minimizedWidth : width;
  const int32_t h = minimized ? minimizedHeight : height;
  return GumpRect{sx, sy, sx + w, sy + h};
}

void CGump::MoveTo(int32_t nx, int32_t ny, int32_t apply, GumpRect* rectOut, int32_t keepOnScreen) {
  MoveBy(nx - x, ny - y, apply, rectOut, keepOnScreen);
}

void CGump::MoveBy(int32_t dx, int32_t dy, int32_t apply, GumpRect* rectOut,
                   int32_t keepOnScreen) {
  // Without apply no position changes. This is also the one path that fills rectOut.
  if (!apply) {
    if (rectOut) *rectOut = ScreenRectangle();
    for (CGump* c = firstChild; c && IsValidObject(c); c = c->next) c->MoveBy(dx, dy, 0, nullptr, 0);
    return;
  }
  const int32_t oldX = x, oldY = y;
  const int32_t w = minimized ? minimizedWidth : width;
  const int32_t h = minimized ? minimizedHeight : height;
  const int32_t sw = GetScreenWidth(), sh = GetScreenHeight();
  GumpRect group;
  if (keepOnScreen && IsStatusGump() && DockedGroupExtremes(group)) {
    // A docked group keeps its extreme members on the screen, so the whole
    // block stops at an edge together.
    dx = std::max(std::min(dx, sw - 51 - group.right), 50 - w - group.left);
    // The far limit is applied first, so the near one wins if they conflict. Across, with a 800
    // wide screen, group.right 700 and dx 90, dx is cut to 800 - 51 - 700 = 49. With group.left
    // 100 and w 200, dx cannot go below 50 - 200 - 100 = -250.
    dy = std::max(std::min(dy, sh - 51 - group.bottom), 50 - h - group.top);
    x += dx;
    y += dy;
  } else {
    x += dx;
    y += dy;
    if (keepOnScreen) {
      // Every other gump keeps part of itself on the screen.
      const int32_t keepW = std::min(w, 50), keepH = std::min(h, 50);
      // A gump 200 wide on a 800 wide screen keeps x within -150 and 750; one 30 wide keeps all of
      // itself, within 0 and 770. The inner max stops the upper bound from falling below the lower
      // one, which std::clamp requires.
      x = std::clamp(x, keepW - w, std::max(keepW - w, sw - keepW));
      y = std::clamp(y, keepH - h, std::max(keepH - h, sh - keepH));
    }
  }
  // Children are placed relative to their parent and so follow it already; the zero apply keeps
  // them from being shifted twice.
  for (CGump* c = firstChild; c && IsValidObject(c); c = c->next) c->MoveBy(dx, dy, 0, nullptr, 0);
  // The distance really moved, which clamping may have made shorter than dx and dy. Anchored bark
  // gumps must follow this one, or they would drift away at a screen edge.
  const int32_t mx = x - oldX, my = y - oldY;
  if (mx == 0 && my == 0) return;
  for (CGump* g = g_TopLevelHead; g && IsValidObject(g);) {
    CGump* n = g->next;
    if (g != this && g->IsBarkGump() && g->AnchorGump() == this) {
      g->x += mx;
      g->y += my;
    }
    g = n;
  }
}

void CGump::ClampToScreen() {
  int32_t w = 0, h = 0;
  // These kinds use fixed sizes or their own width and height; the rest are measured by their art.
  // x and y are compared with the screen directly, without adding a parent's position.
  if (IsOptionsGump() || IsPartyGump()) {
    w = 500, h = 400;
  } else if (IsHueGump()) {
    w = 290, h = 170;
  } else if (IsChatGump()) {
    w = 300, h = 200;
  } else if (IsContextHelpGump()) {
    w = 400, h = 300;
  } else if (IsItemPropGump() || IsBuffIconsGump()) {
    w = width, h = height;
  } else {
    GetGumpSize(artId, w, h);
  }
  const int32_t sw = GetScreenWidth(), sh = GetScreenHeight();
  if (x < 0) x = 0;
  // Tested after the left edge, so the right edge has the last word: x 400 with w 500 on a 800
  // wide screen becomes 300.
  if (x + w > sw) x = sw - w;
  // A gump above the top comes back at 20, not at 0.
  if (y < 0) y = 20;
  if (y + h > sh) y = sh - h;
}

void CGump::ClampToParent() {
  if (!parent) return;
  if (x + width > parent->width) x = parent->width - width;
  if (y + height > parent->height) y = parent->height - height;
  // Done last, so the top left corner wins when the gump is larger than its parent: width 120 in a
  // parent of 100 gives -20, then 0.
  x = std::max(x, 0);
  y = std::max(y, 0);
}

GumpImage* CGump::FrameImage(int32_t index) const {
  if (!frames || index < 0 || index >= frameCount) return nullptr;
  return frames[size_t(index)].get();
}

GumpImage* CGump::SetFrameImage(int32_t index, int32_t w, int32_t h) {
  // Sizes must fit the 16-bit fields of the image, and the index limit keeps the table to 256
  // entries.
  if (index < 0 || index > 255 || w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF) return nullptr;
  if (index >= frameCount) {
    auto table = std::make_unique<std::unique_ptr<GumpImage>[]>(size_t(index) + 1);
    // Existing images are moved, not copied, so pointers to them stay valid when the table grows.
    for (int32_t i = 0; i < frameCount; ++i) table[size_t(i)] = std::move(frames[size_t(i)]);
    frames = std::move(table);
    frameCount = index + 1;
  }
  // Replaces and frees any image already at this index, so pointers obtained earlier for it, also
  // through GetPixels, must not be used again.
  frames[size_t(index)] = std::make_unique<GumpImage>(uint16_t(w), uint16_t(h));
  return frames[size_t(index)].get();
}

void CGump::InvertRect(const GumpRect& rect) {
  GumpImage* image = FrameImage(0);
  if (!image) return;
  const int32_t left = std::max(rect.left, 0), top = std::max(rect.top, 0);
  const int32_t right = std::min<int32_t>(rect.right, image->width);
  const int32_t bottom = std::min<int32_t>(rect.bottom, image->height);
  // 16 colour bits in 565 mode, otherwise 15, so that the unused top bit stays clear.
  const uint16_t mask = IsUse565() ? 0xFFFF : 0x7FFF;
  for (int32_t row = top; row < bottom; ++row) {
    uint16_t* p = image->Row(row);
    for (int32_t col = left; col < right; ++col) {
      const uint16_t inverted = uint16_t(~p[col] & mask);
      // Zero counts as a hole in HitTest, so it is never written; 1 takes its place. Inverting
      // twice is therefore not exact: in 15-bit mode 0x7FFF becomes 1, then 0x7FFE.
      p[col] = (p[col] == 0 || inverted == 0) ? uint16_t(1) : inverted;
    }
  }
}

void CGump::DrawFrameArt(int32_t fx, int32_t fy, int32_t fw, int32_t fh, int32_t topLeft,
                         int32_t top, int32_t topRight, int32_t left, int32_t centre,
                         int32_t right, int32_t bottomLeft, int32_t bottom, int32_t bottomRight,
                         int32_t transparent, int32_t hue, int32_t partialHue) {
  // The pieces are composed into the image of frame 0, not onto the screen, so that image must
  // exist first.
  GumpImage* image = FrameImage(0);
  if (!image || fw == 0 || fh == 0) return;
  SpanOp op = transparent ? SpanCopyTransparent : SpanCopy;
  // A partial hue takes precedence over a plain one. Both count from 1, with 0 meaning none, hence
  // the subtraction.
  if (partialHue) {
    CurrentHueIndex = partialHue - 1;
    op = transparent ? SpanPartialHueTransparent : SpanPartialHue;
  } else if (hue) {
    CurrentHueIndex = hue - 1;
    op = transparent ? SpanHueGump : SpanHueByRed;
  }
  auto size = [](int32_t art, int32_t& w, int32_t& h) {
    // A missing piece measures 0 by 0, so a missing corner adds no inset. The false result also
    // keeps the tiling loops from running with a step of zero.
    w = h = 0;
    if (art != 0) GetGumpSize(art, w, h);
    return w > 0 && h > 0;
  };
  auto draw = [&](int32_t art, const GumpRect& clip, int32_t px, int32_t py) {
    DrawGumpClipped(op, art, clip, px, py, image->pixels.data(), image->width, image->height);
  };
  const GumpRect frame{fx, fy, fx + fw, fy + fh};
  int32_t tlw, tlh, brw, brh, w, h;
  size(topLeft, tlw, tlh);
  size(bottomRight, brw, brh);
  // The insets come from the top left and bottom right corners alone. A frame at 0, 100 wide, with
  // both corners 16 wide has an inner part from 16 to 84.
  const GumpRect inner{fx + tlw, fy + tlh, frame.right - brw, frame.bottom - brh};
  if (size(centre, w, h))
    for (int64_t ty = fy; ty < inner.bottom; ty += h)
      for (int64_t tx = fx; tx < inner.right; tx += w) draw(centre, inner, int32_t(tx), int32_t(ty));
  const GumpRect horizontal{inner.left, frame.top, inner.right, frame.bottom};
  if (size(top, w, h))
    for (int64_t tx = fx; tx < horizontal.right; tx += w) draw(top, horizontal, int32_t(tx), fy);
  if (size(bottom, w, h))
    for (int64_t tx = fx; tx < horizontal.right; tx += w)
      draw(bottom, horizontal, int32_t(tx), frame.bottom - h);
  const GumpRect vertical{frame.left, inner.top, frame.right, inner.bottom};
  if (size(left, w, h))
    for (int64_t ty = fy; ty < vertical.bottom; ty += h) draw(left, vertical, fx, int32_t(ty));
  if (size(right, w, h))
    for (int64_t ty = fy; ty < vertical.bottom; ty += h)
      draw(right, vertical, frame.right - w, int32_t(ty));
  // Corners come last and are clipped to the whole frame, so they cover edge and centre tiles
  // where they overlap.
  if (size(topLeft, w, h)) draw(topLeft, frame, fx, fy);
  if (size(topRight, w, h)) draw(topRight, frame, frame.right - w, fy);
  if (size(bottomLeft, w, h)) draw(bottomLeft, frame, fx, frame.bottom - h);
  if (size(bottomRight, w, h)) draw(bottomRight, frame, frame.right - w, frame.bottom - h);
}

void CGump::DrawSimple(const GumpRect& rect) {
  // Uses frame 0 at the full size of its image, whatever currentFrame, width or minimized say, and
  // does not test visible.
  if (const GumpImage* image = FrameImage(0)) {
    int32_t sx = 0, sy = 0;
    LocalToScreen(sx, sy);
    const GumpRect r{sx, sy, sx + image->width, sy + image->height};
    if (RectsOverlapStrict(r, rect))
      BlitToScreen(SpanCopyTransparent, image->pixels.data(), image->width, image->width,
                   image->height, sx, sy, rect);
  }
  for (CGump* c = lastChild; c && IsValidObject(c);) {
    // Read before the child draws, so the walk does not depend on the child's links afterwards.
    CGump* p = c->prev;
    c->Draw(rect);
    c = p;
  }
}

// ---- virtual operations ----

void CGump::BringToFront(int32_t fromChild) {
  if (IsCharCreationGump() || IsPinnedBehind()) return;
  if (fromChild == 0) {
    CGump* focus = FocusedGump.Get();
    // Focus held by a direct child of this gump survives; focus anywhere else is released.
    if (focus && focus->parent != this) ReleaseFocus();
  }
  CGump*& head = parent ? parent->firstChild : g_TopLevelHead;
  if (head != this) {
    CGump* const p = parent;
    Unlink();
    Link(p);
    if (!IsBarkGump()) {
      // Runs from back to front and stops at this gump, now the head. Each matching bark gump
      // moves ahead of it, and because the rearmost moves first they keep their order among
      // themselves.
      for (CGump* g = g_TopLevelTail; g && g != this && IsValidObject(g);) {
        CGump* before = g->prev;
        if (g->IsBarkGump() && g->AnchorGump() == this) g->BringToFront(0);
        g = before;
      }
    }
  }
  if (IsShopGump()) {
    CGump* partner = ShopPartner();
    if (partner && IsValidObject(partner)) partner->BringToFront(0);
  }
}

CGump* CGump::ChildAtPoint(int32_t px, int32_t py, CGump* exclude) {
  // The point is local to this gump. A miss here rules out the children too, so a child can be hit
  // only where its parent is hit as well.
  if (!HitTest(px, py)) return nullptr;
  for (CGump* c = firstChild; c; c = c->next) {
    if (!IsValidObject(c)) return nullptr;
    if (!c->visible || c == exclude) continue;
    // A button takes part only while its minimized state matches this gump's.
    if (c->IsButtonGump() && c->minimized != minimized) continue;
    // Page 0 belongs to all pages; a child on page 2 can be hit only while this gump shows page 2.
    if (c->page != 0 && c->page != page) continue;
    // The first hit from the front decides, and the search goes on inside that child. The
    // exclusion is not passed down, so it covers direct children only.
    if (c->HitTest(px - c->x, py - c->y)) return c->ChildAtPoint(px - c->x, py - c->y, nullptr);
  }
  return this;
}

uint16_t* CGump::GetPixels() {
  GumpImage* image = FrameImage(0);
  return image ? image->pixels.data() : nullptr;
}

bool SaveMinimizedBackground(CGump& gump, const GumpRect& clip) {
  if (!gump.minimized) return false;
  if (SaveScreenUnder(gump.ScreenRectangle(), clip)) gump.backgroundSaved = 1;
  // True says that the gump is minimized, not that the save worked; backgroundSaved records the
  // latter.
  return true;
}

void CGump::SaveBackground(const GumpRect& rect) {
  if (!visible) return;
  // The union of the gump and its visible children: a child reaching out of
  // its window is drawn over pixels that must come back too.
  GumpRect area = ScreenRectangle();
  struct Walk {
    static void Add(const CGump* g, GumpRect& a, int depth) {
      // Bounds the recursion, so descendants more than 64 levels below the first children are not
      // counted.
      if (depth > 64) return;
      for (const CGump* c = g->firstChild; c && IsValidObject(c); c = c->next) {
        if (!c->visible) continue;
        const GumpRect r = c->ScreenRectangle();
        // An empty rectangle would stretch the union to its position for nothing. Its children are
        // still visited, since they have sizes of their own.
        if (r.right > r.left && r.bottom > r.top) {
          a.left = std::min(a.left, r.left);
          a.top = std::min(a.top, r.top);
          a.right = std::max(a.right, r.right);
          a.bottom = std::max(a.bottom, r.bottom);
        }
        Add(c, a, depth + 1);
      }
    }
  };
  Walk::Add(this, area, 0);
  if (SaveScreenUnder(area, rect)) backgroundSaved = 1;
}

void CGump::Draw(const GumpRect& rect) {
  if (!visible) return;
  const GumpRect r = ScreenRectangle();
  if (RectsOverlapStrict(r, rect)) {
    if (const GumpImage* image = FrameImage(currentFrame)) {
      // The row stride comes from the gump's width rounded up and can exceed the image's width, so
      // it is limited to that.
      const int32_t stride = std::clamp<int32_t>(rowStride, 0, image->width);
      if (stride > 0) {
        // Rows are read `rowStride` apart, never past the image.
        const int32_t w = std::min<int32_t>(r.right - r.left, stride);
        // Rows are limited by the pixels there are: 1280 pixels at a stride of 56 allow 22 rows.
        const int32_t h = std::min<int32_t>(
            r.bottom - r.top, int32_t(image->pixels.size() / size_t(stride)));
        BlitToScreen(HasTransparentPixels() ? SpanCopyTransparent : SpanCopy,
                     image->pixels.data(), stride, w, h, r.left, r.top, rect);
      }
    }
  }
  // Outside the overlap test, because a child can reach beyond this gump and touch the area on its
  // own.
  for (CGump* c = lastChild; c && IsValidObject(c);) {
    CGump* p = c->prev;
    c->Draw(rect);
    c = p;
  }
}

bool CGump::HitTest(int32_t px, int32_t py) {
  if (clickThrough) return false;
  if (px < 0 || py < 0) return false;
  if (HitTestsObjectArt()) return false;  // object art belongs to the classes that ask for it
  // A negative artId means that the gump's own frame decides; otherwise the art gives both the
  // size and the pixels.
  if (artId < 0) {
    if (px >= width || py >= height) return false;
    // An opaque gump is hit anywhere in its rectangle, with or without an image.
    if (!HasTransparentPixels()) return true;
    const GumpImage* image = FrameImage(currentFrame);
    if (!image || px >= image->width || py >= image->height) return false;
    return image->At(px, py) != 0;
  }
  int32_t w = 0, h = 0;
  GetGumpSize(artId, w, h);
  if (px >= w || py >= h) return false;
  return GetGumpPixel(artId, px, py) != 0;
}

// Most input handlers are empty by default, so an event a derived class does not override has no
// effect.
void CGump::HandleLeftButtonDown(int32_t, int32_t) {}
void CGump::HandleLeftButtonUp(int32_t, int32_t) {}
void CGump::HandleRightButtonDown(int32_t, int32_t) {}
void CGump::HandleRightButtonUp(int32_t, int32_t) {}
void CGump::HandleMiddleButtonDown(int32_t, int32_t) {}
void CGump::HandleMiddleButtonUp(int32_t, int32_t) {}
void CGump::HandleMouseWheel(int32_t, int32_t, int32_t) {}
void CGump::HandleMouseOver(int32_t, int32_t) { ResetCursorForKind(0); }
void CGump::HandleMouseLeave() {
  SetCursorKind(0);
  if (g_MouseLeaveHandler) g_MouseLeaveHandler();
}
void CGump::HandleCapturedMouseMove(int32_t, int32_t) {}
void CGump::HandleMouseTick() {}
void CGump::HandleThumbMove(int32_t, int32_t, CGump*) {}
void CGump::HandleThumbRelease(int32_t, int32_t, CGump*) {}
void CGump::Resize(int32_t, int32_t, int32_t) {}
CWorldObject* CGump::PickObjectAtPoint(int32_t, int32_t) { return nullptr; }
void CGump::HandleKey(int32_t) {}
void CGump::ReservedOperation(int32_t) {}
void CGump::HandleChildChanged(CGump*) {}
void CGump::HandleTabKey() {}
void CGump::HandleEnterKey() {}
void CGump::HandleEscapeKey() {}
void CGump::HandleChildMouseDown(CGump*) {}
void CGump::HandleChildMouseUp(CGump*) {}
void CGump::Update() {}
void CGump::HandleChoiceClosed() {}
bool CGump::HandleCommand(int32_t, int32_t, int32_t) { return true; }
void CGump::HandleDropDownRequest(CGump*) {}

CWideString& CGump::GetToolTipString(CWideString& result, int32_t, int32_t) {
  // A toolTipNumber of -123 falls back to artId. If the chosen number is -123 or -1, or the lookup
  // fails, the caller's string is emptied so that no older text stays in it.
  const int32_t number = toolTipNumber == -123 ? artId : toolTipNumber;
  CWideString text;
  if (number != -123 && number != -1 && LookupGumpText(number, text)) {
    result = text;
  } else {
    result = CWideString();
  }
  return result;
}

void CGump::HandleButtonPressed(int32_t) {}
bool CGump::IsDropTarget() const { return false; }
bool CGump::IsViewportRelative() const { return false; }
// Gives each name in the command list an empty body, so a name added to the list needs no
// hand-written default here.
#define VL_DEFINE_COMMAND(name) \
  void CGump::name() {}
VL_GUMP_DESIGN_COMMANDS(VL_DEFINE_COMMAND)
#undef VL_DEFINE_COMMAND
void CGump::ResetPropertiesView() {}
// Each kind test answers false by default, and a derived class overrides its own. Code such as
// ClampToScreen and BringToFront can then ask for a kind without a cast.
#define VL_DEFINE_KIND(name) \
  bool CGump::name() const { return false; }
VL_GUMP_KINDS_A(VL_DEFINE_KIND)
VL_GUMP_KINDS_B(VL_DEFINE_KIND)
#undef VL_DEFINE_KIND
bool CGump::HasTransparentPixels() const { return true; }
bool CGump::IsDisposable() const { return true; }
