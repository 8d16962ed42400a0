// What follows the current target and the last and attack targets on
// screen: the reticle pair, the target gumps and the target status window.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/options.h"
#include "core/window_state.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "platform/display.h"
#include "ui/ascii_font.h"
#include "ui/draw.h"
#include "ui/screen.h"
#include "core/wide_string.h"
#include "ui/gump.h"
#include "ui/gump_manager.h"
#include "ui/blit.h"
#include "view/cursor.h"
#include "view/world_view_gump.h"
#include "windows/game_windows.h"
#include "windows/party.h"
#include "windows/status.h"
#include "world/effects.h"
#include "world/player.h"
#include "world/properties.h"
#include "world/shard_state.h"
#include "world/targeting.h"
#include "world/view_projection.h"
#include "world/world_draw.h"
#include "world/world_objects.h"

namespace {

// Each display is keyed by a serial and asks the server for that object's status when it is opened
// or pointed elsewhere; the figures come back through UpdateTargetDisplaysHealth and
// UpdateTargetGumpsHealth. Reticles and target gumps look the object up in Update, redraw and move
// to it, and delete themselves once it is gone. The status window stays where the user put it, is
// redrawn on demand and outlives its target by showing an empty state. g_Reticles, g_TargetStatus
// and the TargetGumps list hold raw pointers that the destructors clear, so a display may be
// deleted from either side.
void SendStatusRequest(uint32_t serial) {
  PacketBuffer p;
  BuildStatusRequest(p, 4, serial);
  SendToMainConnection(p);
}

bool IsPoisoned(const CWorldObject* o) {
  if (o == nullptr || !o->IsItem()) return false;
  const auto* item = static_cast<const CItem*>(o);
  if (item->statusFlags & 0x04) return true;
  if (!o->IsMobile()) return false;
  const auto it = item->statusMap.find(1);
  return it != item->statusMap.end() && it->second != 0;
}

// Gives 1.0 for a zero maximum or a current value above it, so a display whose figures are still 0
// of 0 shows a full bar; 25 of 50 gives 0.5.
double HealthRatio(int32_t current, int32_t maximum) {
  return maximum >= current && maximum != 0 ? double(current) / double(maximum) : 1.0;
}

// Draws gump art into a frame image.
void DrawArtInto(GumpImage* image, SpanOp op, int32_t art, int32_t x, int32_t y,
                 const GumpRect* clip = nullptr) {
  if (image == nullptr) return;
  if (clip) {
    DrawGumpClipped(op, art, *clip, x, y, image->pixels.data(), image->width, image->height);
  } else {
    DrawGump(op, art, x, y, image->pixels.data(), image->width, image->height);
  }
}
void DrawHuedArtInto(GumpImage* image, int32_t hue, int32_t art, int32_t x, int32_t y,
                     const GumpRect* clip = nullptr) {
  // The index counts from zero while hues count from one, and it has to be set before the draw.
  // Callers must not pass hue 0, which would give -1.
  CurrentHueIndex = hue - 1;
  DrawArtInto(image, SpanHueGump, art, x, y, clip);
}

// Sizes a frame image after a piece of art and returns null when the art has no size. Only frame 0
// also sets the size and row stride of the gump itself.
GumpImage* NewFrame(CGump* g, int32_t index, int32_t art, int32_t roundTo = 1) {
  int32_t w = 0, h = 0;
  GetGumpSizeCapped(art, w, h);
  w = (w + roundTo - 1) / roundTo * roundTo;
  if (w <= 0 || h <= 0) return nullptr;
  GumpImage* image = g->SetFrameImage(index, w, h);
  if (index == 0) {
    g->width = w;
    g->height = h;
    g->rowStride = w;
  }
  return image;
}

void Clear(GumpImage* image) {
  if (image) std::fill(image->pixels.begin(), image->pixels.end(), uint16_t(0));
}

// The object's screen anchor in view coordinates.
void ScreenAnchor(const CWorldObject* o, int32_t& ax, int32_t& ay) {
  const WorldScreenPoint corner = WorldViewCorner();
  o->GetScreenAnchor(ax, ay);
  ax -= corner.x;
  ay -= corner.y;
}

// Moves a reticle or target gump to (x, y). The option that keeps these
// overlays inside the world view has no configuration key here yet, so no
// clamping happens.
void MoveTargetGumpClamped(CGump* g, int32_t x, int32_t y) {
  g->MoveBy(x - g->x, y - g->y, 1, nullptr, 0);
}

// ---- the reticle pair ------------------------------------------------------------

class CTargetReticles;
CTargetReticles* g_Reticles = nullptr;

// One half of the pair: kind 0 is the frame placed above the anchor, kind 1 the bar below it. The
// mouse handlers only give up the capture, so a click neither drags nor closes the overlay.
class CTargetReticleGump : public CGump {
 public:
  CTargetReticleGump(CTargetReticles* owningPair, uint32_t serial, uint8_t gumpKind);
  ~CTargetReticleGump() override;
  void HandleLeftButtonDown(int32_t, int32_t) override { SetCapturedGump(nullptr); }
  void HandleLeftButtonUp(int32_t, int32_t) override { SetCapturedGump(nullptr); }
  void HandleRightButtonDown(int32_t, int32_t) override { SetCapturedGump(nullptr); }
  void HandleRightButtonUp(int32_t, int32_t) override { SetCapturedGump(nullptr); }
  void Update() override;
  bool IsTargetReticleGump() const override { return true; }
  // Draws the frame again; false when the object is gone (nothing drawn).
  bool Render();

  int32_t hits = 0, hitsMax = 0;
  int32_t sizeClass = 0;
  int32_t topOffset = 0;
  uint8_t kind = 0;
  CTargetReticles* pair = nullptr;
};

// Owns both gumps: the first of them to go frees the pair and the other.
class CTargetReticles {
 public:
  explicit CTargetReticles(uint32_t s) : serial(s) {
    frame = new CTargetReticleGump(this, s, 0);
    bar = new CTargetReticleGump(this, s, 1);
    frame->Link(nullptr);
    bar->Link(nullptr);
    SendStatusRequest(s);
  }
  // The pointer is cleared first, and each handle is reset before its gump goes. Clearing g->pair
  // keeps the gump's destructor from deleting this pair a second time.
  ~CTargetReticles() {
    if (g_Reticles == this) g_Reticles = nullptr;
    for (GumpHandle* h : {&frame, &bar}) {
      auto* g = static_cast<CTargetReticleGump*>(h->Get());
      h->Reset();
      if (g) {
        g->pair = nullptr;
        delete g;
      }
    }
  }
  // Renders both; false when the pair was freed meanwhile.
  bool RenderBoth() {
    for (GumpHandle* h : {&frame, &bar}) {
      auto* g = static_cast<CTargetReticleGump*>(h->Get());
      if (g && !g->Render()) {
        // The pair frees itself when the object is gone, so a caller must not touch a member after
        // a false result; Retarget returns at once and SetHealth makes this its last step.
        delete this;
        return false;
      }
    }
    return true;
  }
  void Retarget(uint32_t s) {
    serial = s;
    for (GumpHandle* h : {&frame, &bar})
      if (CGump* g = h->Get()) g->ownerSerial = s;
    if (!RenderBoth()) return;
    SendStatusRequest(s);
  }
  void SetHealth(int32_t current, int32_t maximum) {
    for (GumpHandle* h : {&frame, &bar}) {
      if (auto* g = static_cast<CTargetReticleGump*>(h->Get())) {
        g->hits = current;
        g->hitsMax = maximum;
      }
    }
    RenderBoth();
  }

  uint32_t serial = 0;
  GumpHandle frame, bar;
};

CTargetReticleGump::CTargetReticleGump(CTargetReticles* owningPair, uint32_t serial,
                                       uint8_t gumpKind)
    : kind(gumpKind), pair(owningPair) {
  debugName = "reticle gump";
  ownerSerial = serial;
  if (const CItem* o = FindObjectBySerial(serial)) {
    const int32_t w = o->screenRect.right - o->screenRect.left;
    // The width picks the class: 65 is still 0, 66 to 100 is 1, 101 and up is 2.
    sizeClass = w <= 65 ? 0 : w <= 100 ? 1 : 2;
    if (kind == 0)
      topOffset = o->screenRect.bottom - o->screenRect.top + (o->IsMobile() ? 30 : 20);
  }
  // The image takes its size from the art of class 2 and keeps it; Render draws the art of
  // whichever class into this one image.
  NewFrame(this, 0, kind == 1 ? 30058 : 30061);
  // The result can be ignored: with no object the image stays blank and the next Update deletes
  // the gump.
  Render();
}

// Deleting one gump takes the other along. It unhooks itself from the pair first, so that the
// pair's destructor finds only the partner left to delete.
CTargetReticleGump::~CTargetReticleGump() {
  if (CTargetReticles* p = pair) {
    pair = nullptr;
    if (p->frame.Get() == this) p->frame.Reset();
    if (p->bar.Get() == this) p->bar.Reset();
    delete p;
  }
}

bool CTargetReticleGump::Render() {
  const CItem* o = FindObjectBySerial(ownerSerial);
  if (o == nullptr) return false;
  GumpImage* image = FrameImage(0);
  Clear(image);
  const bool mobile = o->IsMobile();
  static constexpr int32_t kFrames[3] = {30063, 30062, 30061};
  static constexpr int32_t kMobileBars[3] = {30060, 30059, 30058};
  static constexpr int32_t kItemBars[3] = {30075, 30076, 30077};
  const int32_t size = std::clamp(sizeClass, 0, 2);
  if (kind == 0) {
    DrawArtInto(image, SpanCopyTransparent, kFrames[size], 0, 0);
    int32_t overlay = 30064;
    if (mobile) {
      switch (static_cast<const CMobile*>(o)->GetNotoriety()) {
        case 2: overlay = 30065; break;
        case 3:
        case 4: overlay = 30066; break;
        case 5: overlay = 30067; break;
        case 6: overlay = 30070; break;
        case 7: overlay = 30069; break;
        default: break;
      }
    }
    DrawArtInto(image, SpanCopyTransparent, overlay, 0, 0);
  } else {
    DrawArtInto(image, SpanCopyTransparent, mobile ? kMobileBars[size] : kItemBars[size], 0, 0);
    if (mobile && image) {
      // The fill starts at column 31 and its right edge follows health: 25 of 50 gives 30 + 15 =
      // 45, full health 60.
      const int32_t right = 30 + int32_t(30 * HealthRatio(hits, hitsMax));
      const GumpRect clip{31, 0, right, image->height};
      DrawHuedArtInto(image, IsPoisoned(o) ? 63 : 89, 30078, 0, 0, &clip);
    }
  }
  return true;
}

void CTargetReticleGump::Update() {
  const CItem* o = FindObjectBySerial(ownerSerial);
  if (o == nullptr) {
    // Both gumps and the pair go with this delete, so no member may be used afterwards.
    delete this;
    return;
  }
  Render();
  int32_t ax = 0, ay = 0;
  ScreenAnchor(o, ax, ay);
  MoveTargetGumpClamped(this, ax - width / 2, kind == 1 ? ay + 10 : ay - topOffset);
}

// ---- target gumps --------------------------------------------------------------------

class CTargetGump;
// The vector is allocated on first use and not freed, so a gump destroyed while the program exits
// still has a list to leave.
std::vector<CTargetGump*>& TargetGumps() {
  static auto* list = new std::vector<CTargetGump*>();
  return *list;
}

bool HasTargetGumpFor(uint32_t serial);

// A health bar beneath one mobile. kind is the slot it fills, and OpenTargetGump keeps at most one
// gump per kind. The constructor reads m at once, so it must not be null.
class CTargetGump : public CGump {
 public:
  CTargetGump(CMobile* m, int32_t gumpKind) : kind(gumpKind), serial(m->serial), mobile(m) {
    debugName = "target gump";
    ownerSerial = serial;
    NewFrame(this, 0, 4200);
    Render();
    TargetGumps().push_back(this);
    RegisterFollowed();
    SendStatusRequest(serial);
  }
  ~CTargetGump() override {
    // The mobile may be gone: a gone mobile has nothing bound to it.
    CWorldObject* m = mobile.Get();
    // The search may turn up this gump itself, which does not count. With no other visible gump
    // bound to the mobile, the status bar is closed at the server and the serial leaves
    // g_FollowedMobiles; otherwise the other gump still needs both.
    CGump* bound = m ? FindGumpForObject(m, false, false, TopLevelHead(), false) : nullptr;
    if (bound == this) bound = nullptr;
    if (bound == nullptr || !bound->visible) {
      SendCloseStatusBar(serial);
      for (uint32_t& slot : g_FollowedMobiles)
        if (slot == serial) slot = 0;
    }
    auto& list = TargetGumps();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  void HandleLeftButtonDown(int32_t, int32_t) override { SetCapturedGump(nullptr); }
  void HandleLeftButtonUp(int32_t, int32_t) override { SetCapturedGump(nullptr); }
  void HandleRightButtonDown(int32_t, int32_t) override { SetCapturedGump(nullptr); }
  void HandleRightButtonUp(int32_t, int32_t) override { SetCapturedGump(nullptr); }
  bool IsTargetGump() const override { return true; }
  void Draw(const GumpRect& rect) override {
    // The reticle bar already shows this mobile's health at the same height, so the gump is not
    // drawn while the reticles are on it.
    if (!visible || GetReticlesSerial() == serial) return;
    CGump::Draw(rect);
  }
  void Update() override {
    CItem* o = FindObjectBySerial(serial);
    if (o == nullptr || !o->IsMobile()) {
      delete this;
      return;
    }
    mobile = LiveRef<CWorldObject>(o);
    Render();
    int32_t ax = 0, ay = 0;
    ScreenAnchor(o, ax, ay);
    MoveTargetGumpClamped(this, ax - width / 2, ay + 10);
  }
  void Render() {
    GumpImage* image = FrameImage(0);
    Clear(image);
    auto* m = static_cast<CMobile*>(mobile.Get());
    const int32_t hue = m ? GetNotorietyHue(m) : 0;
    if (hue) DrawHuedArtInto(image, hue, 4200, 0, 0);
    else DrawArtInto(image, SpanCopyTransparent, 4200, 0, 0);
    if (m && image) {
      const GumpRect clip{0, 0, int32_t(34 * HealthRatio(hits, hitsMax)) - 1, image->height};
      DrawHuedArtInto(image, IsPoisoned(m) ? 63 : 89, 4201, 0, 0, &clip);
    }
  }
  void RegisterFollowed() {
    for (uint32_t slot : g_FollowedMobiles)
      if (slot == serial) return;
    // Party members use slots 0 to 9, other mobiles 10 to 19. A free slot is taken first; failing
    // that, the first one whose mobile has no target gump is closed and taken over. If all ten
    // have target gumps, this serial is not entered.
    const int32_t first = CPartyTable::Contains(serial) ? 0 : 10;
    for (int32_t i = first; i < first + 10; ++i) {
      if (g_FollowedMobiles[i] == 0) {
        g_FollowedMobiles[i] = serial;
        return;
      }
    }
    for (int32_t i = first; i < first + 10; ++i) {
      const uint32_t old = g_FollowedMobiles[i];
      if (HasTargetGumpFor(old)) continue;
      SendCloseStatusBar(old);
      CloseStatusWindowOf(old);
      g_FollowedMobiles[i] = serial;
      return;
    }
  }

  int32_t kind = 1;
  int32_t hitsMax = 1, hits = 1;
  uint32_t serial = 0;
  LiveRef<CWorldObject> mobile;
};

bool HasTargetGumpFor(uint32_t serial) {
  for (CTargetGump* g : TargetGumps())
    if (g->serial == serial) return true;
  return false;
}

CTargetGump* OpenTargetGump(CMobile* mobile, int32_t kind) {
  // The old gump of this kind closes even when mobile is null, so a null call serves to close
  // without opening.
  CloseTargetGumpOfKind(kind);
  if (mobile == nullptr) return nullptr;
  auto* g = new CTargetGump(mobile, kind);
  g->Link(nullptr);
  return g;
}

// ---- the target status window -------------------------------------------------------------

class CTargetStatusGump;
CTargetStatusGump* g_TargetStatus = nullptr;
int32_t g_StatusX = 0, g_StatusY = 30;

// The single status window, whose serial is 0 when there is no target. Frame 2 holds the
// background with the name and frame 1 the bar, and Draw lays them on the screen in that order.
class CTargetStatusGump : public CGump {
 public:
  explicit CTargetStatusGump(uint32_t s) : serial(s) {
    debugName = "target status gump";
    g_TargetStatus = this;
    x = g_StatusX;
    y = g_StatusY;
    RefreshName();
    SendStatusRequest(serial);
    int32_t w = 0, h = 0;
    GetGumpSizeCapped(2052, w, h);
    // Rounds up to a multiple of 8: for 150, 157 / 8 gives 19, and 19 * 8 is 152. Frames 0 and 1
    // use it, while the window keeps the plain width.
    const int32_t wide = (w + 7) / 8 * 8;
    if (w > 0 && h > 0) {
      SetFrameImage(0, wide, h);  // base
      SetFrameImage(1, wide, h);  // bar
      SetFrameImage(2, w, h);     // background
    }
    width = w;
    height = h;
    rowStride = wide;
    Redraw();
  }
  ~CTargetStatusGump() override {
    if (g_TargetStatus == this) g_TargetStatus = nullptr;
  }
  bool IsTargetStatusGump() const override { return true; }
  // The whole window takes clicks (its frame 0 is never drawn).
  bool HitTest(int32_t px, int32_t py) override {
    return visible && px >= 0 && py >= 0 && px < width && py < height;
  }

  // Tries the property line, then the wide name, then the narrow one. A mobile is left with an
  // empty name here, which UpdateTargetDisplaysHealth can fill in.
  void RefreshName() {
    name.clear();
    CItem* o = FindObjectBySerial(serial);
    if (o == nullptr || o->IsMobile()) return;
    const auto narrowed = [this](const char16_t* wide) {
      for (const char16_t* p = wide; p && *p; ++p) name += char(*p < 0x100 ? *p : '?');
    };
    CWideString line;
    GetPropertyNameLine(o->serial, line, false, false);
    if (line.CStr() && *line.CStr()) {
      narrowed(line.CStr());
      return;
    }
    if (const char16_t* wide = o->GetNameWide(); wide && *wide) {
      narrowed(wide);
      return;
    }
    if (const char* narrow = o->GetName()) name = narrow;
  }

  // The caller sets serial first, as the name and the request depend on it, and redraws
  // afterwards. A half-done drag or click is dropped with the old target.
  void Retarget() {
    hits = hitsMax = 0;
    dragging = pressed = false;
    clickState = 0;
    RefreshName();
    SendStatusRequest(serial);
  }

  void Redraw() {
    if (!visible) return;
    GumpImage* background = FrameImage(2);
    GumpImage* bar = FrameImage(1);
    Clear(background);
    Clear(bar);
    CItem* o = serial ? FindObjectBySerial(serial) : nullptr;
    const CMobile* m = o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr;
    const int32_t hue = m ? GetNotorietyHue(m) : 0;
    const int32_t notoriety = m ? m->GetNotoriety() : 0;
    if (m && notoriety != 3 && notoriety != 4 && hue != 0) DrawHuedArtInto(background, hue, 2052, 0, 0);
    else DrawArtInto(background, SpanCopyTransparent, 2052, 0, 0);
    if (o == nullptr) {
      DrawHuedArtInto(background, 902, 2052, 0, 0);
      DrawHuedArtInto(bar, 972, 2053, 34, 38);
    } else if (o->statusFlags == 255) {
      DrawArtInto(bar, SpanCopyTransparent, 2053, 34, 38);
    } else {
      int32_t fill = 0;
      // The order sets the priority when several states apply. An object that is not a mobile and
      // has none of these states gets no bar at all.
      if (IsPoisoned(o)) fill = 2056;
      else if ((m && m->statusMap.count(2) && m->statusMap.at(2)) || (o->statusFlags & 0x08)) fill = 2057;
      else if (m) fill = 2054;
      if (fill) {
        DrawArtInto(bar, SpanCopyTransparent, 2053, 34, 38);
        // Half health gives 33 + 54 = 87 as the right edge, full health 142.
        const GumpRect clip{34, 38, 33 + int32_t(109 * HealthRatio(hits, hitsMax)), 48};
        DrawArtInto(bar, SpanCopyTransparent, fill, 34, 38, &clip);
      }
    }
    if (!name.empty() && background) {
      int32_t w = 0, h = 0, baseline = 0;
      MeasureAsciiText(1, "Ap", w, h, baseline);
      const GumpRect clip{16, 0, std::min<int32_t>(16 + 138, background->width),
                          background->height};
      DrawAsciiText(16, h + 14, 1, 902, name, background->pixels.data(), background->width, clip);
    }
  }

  void Draw(const GumpRect& rect) override {
    if (!visible) return;
    const GumpRect r = ScreenRectangle();
    if (!RectsOverlapStrict(r, rect)) return;
    for (int32_t index : {2, 1}) {
      const GumpImage* image = FrameImage(index);
      if (image == nullptr || image->width == 0) continue;
      // The bar image has the rounded width, so the drawn width is held to the window's own; the
      // stride stays that of the image.
      BlitToScreen(SpanCopyTransparent, image->pixels.data(), image->width,
                   std::min<int32_t>(image->width, r.right - r.left), image->height, r.left,
                   r.top, rect);
    }
  }

  void HandleLeftButtonDown(int32_t px, int32_t py) override {
    pressX = px;
    pressY = py;
    pressed = true;
    CItem* o = serial ? FindObjectBySerial(serial) : nullptr;
    GumpHandle self(this);
    if (o && TargetingFlag) {
      ApplyTargetToObject(o);
      // Answering the cursor may close windows: this one among them.
      if (self.Get() == nullptr) return;
    }
    // clickState is 0 for idle, 1 after a first press and 2 on the press that makes a double
    // click.
    if (clickState == 1) {
      clickState = 2;
    } else {
      clickState = 1;
      firstClickTime = ClockNow();
    }
  }

  void HandleCapturedMouseMove(int32_t px, int32_t py) override {
    if (!pressed) return;
    // Four pixels of jitter still count as a click; the fifth along either axis starts a drag and
    // cancels the click.
    if (clickState != 0 && !dragging &&
        (std::abs(px - pressX) > 4 || std::abs(py - pressY) > 4)) {
      dragging = true;
      clickState = 0;
    }
    if (dragging) MoveBy(px - pressX, py - pressY, 1, nullptr, 0);
  }

  void HandleMouseTick() override {
    if (clickState == 1 && ClockNow() - firstClickTime > DoubleClickTime()) {
      clickState = 0;
      // A button held past the double-click time becomes a drag, even without movement.
      if (pressed) dragging = true;
    }
  }

  void HandleLeftButtonUp(int32_t, int32_t) override {
    SetCapturedGump(nullptr);
    pressed = false;
    if (dragging) {
      dragging = false;
      clickState = 0;
      g_StatusX = x;
      g_StatusY = y;
      return;
    }
    if (clickState == 2) {
      clickState = 0;
      // Acts on the current target, which need not be the serial the window shows.
      CItem* target = FindObjectBySerial(GetCurrentTargetSerial());
      CWorldViewGump* view = GetWorldViewGump();
      if (target && view) DoubleClickWorldObject(target);
    }
  }

  void HandleRightButtonUp(int32_t, int32_t) override { delete this; }

  void HandleMouseOver(int32_t, int32_t) override {
    if (serial == 0 || FindObjectBySerial(serial) == nullptr) return;
    if (TargetingFlag) SetCursorKind(19);
    else ResetCursorForKind(0);
  }

  static uint32_t DoubleClickTime() { return platform::GetDisplay().DoubleClickTimeMs(); }

  uint32_t serial = 0;
  int32_t hitsMax = 0, hits = 0;
  std::string name;
  bool dragging = false, pressed = false;
  int32_t clickState = 0;
  uint32_t firstClickTime = 0;
};

}  // namespace

// ---- the interfaces -----------------------------------------------------------------------

void ShowTargetReticles(uint32_t serial) {
  if (g_Reticles) {
    // The existing pair is reused. Retarget may free it, so g_Reticles can be null on return.
    g_Reticles->Retarget(serial);
    return;
  }
  g_Reticles = new CTargetReticles(serial);
}

void DestroyTargetReticles() { delete g_Reticles; }

uint32_t GetReticlesSerial() { return g_Reticles ? g_Reticles->serial : 0; }

void RefreshReticlesForMobile(CMobile* mobile) {
  if (mobile && g_Reticles && mobile->serial == GetCurrentTargetSerial())
    g_Reticles->Retarget(mobile->serial);
}

void ShowTargetStatus(uint32_t serial) {
  if (g_TargetStatus) {
    g_TargetStatus->serial = serial;
    g_TargetStatus->Retarget();
    g_TargetStatus->Redraw();
    return;
  }
  auto* g = new CTargetStatusGump(serial);
  g->Link(nullptr);
}

void DestroyTargetStatus() { delete g_TargetStatus; }

void SetTargetStatusToNone() {
  if (!g_TargetStatus) return;
  // The window stays open at its place; the name and the figures are left as they were, and Redraw
  // shows the empty state because 0 resolves to no object.
  g_TargetStatus->serial = 0;
  g_TargetStatus->Redraw();
}

bool TargetStatusExists() { return g_TargetStatus != nullptr; }

void GetTargetStatusPlace(int32_t& x, int32_t& y) {
  x = g_TargetStatus ? g_TargetStatus->x : g_StatusX;
  y = g_TargetStatus ? g_TargetStatus->y : g_StatusY;
}

void SetTargetStatusPlace(int32_t x, int32_t y) {
  // Remembered even when no window is open, for the next one to use. Only an open window is
  // clamped to the screen.
  g_StatusX = x;
  g_StatusY = y;
  if (g_TargetStatus) {
    g_TargetStatus->x = x;
    g_TargetStatus->y = y;
    g_TargetStatus->ClampToScreen();
  }
}

void UpdateTargetDisplaysHealth(uint32_t serial, const char* name, int32_t hits, int32_t hitsMax) {
  // Serial 0 marks a window without a target and must not match. A null name leaves the shown one.
  if (g_TargetStatus && g_TargetStatus->serial == serial && serial != 0) {
    if (name) g_TargetStatus->name = name;
    g_TargetStatus->hits = hits;
    g_TargetStatus->hitsMax = hitsMax;
    g_TargetStatus->Redraw();
  }
  if (g_Reticles && g_Reticles->serial == serial) g_Reticles->SetHealth(hits, hitsMax);
}

void UpdateTargetGumpsHealth(uint32_t serial, int32_t hits, int32_t hitsMax) {
  // Only the figures change here; the bar follows at the gump's next Update. The loop goes on
  // after a match, since gumps of different kinds may share a mobile.
  for (CTargetGump* g : TargetGumps()) {
    if (g->serial != serial) continue;
    g->hits = hits;
    g->hitsMax = hitsMax;
  }
}

// Each destructor takes its gump out of the list, which is what ends the loop; a range loop would
// walk a changing vector.
void CloseAllTargetGumps() {
  while (!TargetGumps().empty()) delete TargetGumps().front();
}

void OpenLastTargetGump(CMobile* mobile) {
  // The record is replaced only when a gump was opened; a null mobile merely closes the old one.
  if (OpenTargetGump(mobile, 1) == nullptr) return;
  g_LastTarget = LastTargetRecord{};
  g_LastTarget.kind = 1;
  g_LastTarget.serial = mobile->serial;
}

void OpenTargetGumpKind2(uint32_t serial) {
  CItem* o = FindObjectBySerial(serial);
  OpenTargetGump(o && o->IsMobile() ? static_cast<CMobile*>(o) : nullptr, 2);
}

void CloseTargetGumpOfKind(int32_t kind) {
  for (CTargetGump* g : TargetGumps()) {
    if (g->kind == kind) {
      delete g;
      // The destructor has just altered the vector, so the loop must end here; one gump per kind
      // makes that enough.
      return;
    }
  }
}

CGump* FindTargetGumpForMobile(uint32_t serial) {
  for (CGump* g = TopLevelHead(); g && IsValidObject(g); g = g->next)
    if (g->IsTargetGump() && g->ownerSerial == serial) return g;
  return nullptr;
}

bool GetTargetStatusState(TargetStatusState& out) {
  if (!g_TargetStatus) return false;
  out.serial = g_TargetStatus->serial;
  out.hits = g_TargetStatus->hits;
  out.hitsMax = g_TargetStatus->hitsMax;
  out.name = g_TargetStatus->name.c_str();
  return true;
}

bool GetTargetGumpHits(uint32_t serial, int32_t& hits, int32_t& hitsMax) {
  for (CTargetGump* g : TargetGumps()) {
    if (g->serial != serial) continue;
    hits = g->hits;
    hitsMax = g->hitsMax;
    return true;
  }
  return false;
}
