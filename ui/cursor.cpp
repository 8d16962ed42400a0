// The cursor kinds and images, the logical pointer position with its hot
// spot, the shape choice, and the cursor drawn into the presented frame.
#include "ui/cursor.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/config.h"
#include "core/hues.h"
#include "core/window_state.h"
#include "core/session.h"
#include "platform/display.h"
#include "ui/draw.h"
#include "ui/gump.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/art_image.h"

// SetTargetCursorOn sets this even when kind 19 isn't granted: outside the world SetCursorKind
// stores 17, and while the busy count is above zero it stores 20.
bool TargetingFlag = false;

namespace {

// An art id becomes an index into the war and facet sets by subtracting this, so 24659..24697 map
// to 0..38.
constexpr int32_t kFirstCursorArt = 24659;
constexpr int32_t kCursorArtCount = 39;
// Only the first 23 arts of the war set take the combat hue; the peace arts that follow stay
// untinted there.
constexpr int32_t kWarTintedCount = 23;

struct CursorRun {
  int32_t start = 0, length = 0;
};

// One decoded art, stored row by row without padding. A pixel of 0 is transparent, and empty
// `pixels` means the art is missing, which ImageFor and GetCursorImage report as null.
struct CursorImage {
  std::vector<uint16_t> pixels;
  int32_t width = 0, height = 0;
  // The opaque runs of each row (row r: runs[rowFirst[r] .. rowFirst[r + 1])),
  // so that drawing copies whole runs.
  std::vector<CursorRun> runs;
  std::vector<int32_t> rowFirst;
  void BuildRuns() {
    runs.clear();
    // One entry more than there are rows, so the last row also finds its end at rowFirst[r + 1]. A
    // row of 0,5,5,0,7 yields the runs {1,2} and {4,1}; a fully transparent row yields equal
    // neighbours.
    rowFirst.assign(size_t(height) + 1, 0);
    for (int32_t y = 0; y < height; ++y) {
      rowFirst[size_t(y)] = int32_t(runs.size());
      const uint16_t* row = pixels.data() + size_t(y) * size_t(width);
      for (int32_t x = 0; x < width;) {
        if (row[x] == 0) {
          ++x;
          continue;
        }
        const int32_t start = x;
        while (x < width && row[x] != 0) ++x;
        runs.push_back({start, x - start});
      }
    }
    rowFirst[size_t(height)] = int32_t(runs.size());
  }
};

// State shared by the shape choice and both drawing paths. The position, kind and size fields have
// their own locks, while the save-under fields are used under the render lock by CompositeCursor
// and RestoreUnderCursor.
struct CursorState {
  std::array<CursorKindInfo, kCursorKinds> kinds{};
  std::array<CursorImage, kCursorArtCount> war{};
  std::array<CursorImage, kCursorArtCount> facet{};
  bool facetRecoloured = false;
  // Save-under surfaces.
  std::vector<uint16_t> saved;
  std::vector<uint16_t> compose;
  int32_t saveWidth = 4, saveHeight = 4;
  // True when `saved` holds what lies under the cursor in the kept frame, so DrawCursorToScreen
  // may erase it there. CompositeCursor leaves it false until RestoreUnderCursor has run.
  bool savedValid = false;
  int32_t savedX = 0, savedY = 0, savedW = 0, savedH = 0;
  // Under the position lock.
  int32_t storedX = 0, storedY = 0;
  // Under the kind lock.
  int32_t currentKind = -1;
  int32_t currentArt = -1;
  // Under the image lock.
  int32_t imageWidth = 0, imageHeight = 0;
  bool softwareCursor = false;
};

CursorState g;
std::mutex g_PositionLock, g_KindLock, g_ImageLock;
// The ordinary pointer until InitCursors asks for the arrow.
std::atomic<int32_t> g_RequestedKind{17};
std::atomic<int32_t> g_Changed{1};
std::atomic<int32_t> g_BusyCount{0};
std::atomic<int32_t> g_SystemX{0}, g_SystemY{0};

struct Snapshot {
  int32_t x = 0, y = 0, kind = -1, art = -1, width = 0, height = 0;
};

// Copies the position, kind and size at one moment, so drawing can go on without these locks. The
// order position, kind, image is the one InitCursors and UpdateCursorShape use; taking them in
// another order could deadlock.
Snapshot TakeSnapshot() {
  Snapshot s;
  std::lock_guard<std::mutex> p(g_PositionLock);
  std::lock_guard<std::mutex> k(g_KindLock);
  std::lock_guard<std::mutex> i(g_ImageLock);
  s.x = g.storedX;
  s.y = g.storedY;
  s.kind = g.currentKind;
  s.art = g.currentArt;
  s.width = g.imageWidth;
  s.height = g.imageHeight;
  return s;
}

// The hot spot of the kind shown, (0, 0) when none is valid.
void CurrentHotSpot(int32_t& hx, int32_t& hy) {
  std::lock_guard<std::mutex> k(g_KindLock);
  hx = hy = 0;
  if (g.currentKind < 0 || g.currentKind >= kCursorKinds) return;
  const CursorKindInfo& info = g.kinds[size_t(g.currentKind)];
  if (!info.valid) return;
  hx = info.hotX;
  hy = info.hotY;
}

// Art larger than the screen buffer is treated as missing: nothing sized
// from a data file can then exceed what the screen holds.
bool ArtFitsScreen(int32_t width, int32_t height) {
  const int32_t w = std::max(ScreenBufferWidth(), GetScreenWidth());
  const int32_t h = std::max(ScreenBufferHeight(), GetScreenHeight());
  return width > 0 && height > 0 && width <= w && height <= h;
}

// Gives null for art that is missing or larger than the screen, so Measure and BuildCursorImages
// treat both the same way.
const ArtRleImage* CursorArt(int32_t artId) {
  const auto* art = static_cast<const ArtRleImage*>(GetArtImage(0x4000 + artId));
  if (!art || !ArtFitsScreen(art->width, art->height)) return nullptr;
  return art;
}

// Gives each kind its art range. Kinds 8..15 reuse the arrows of 0..7, so war kind 10 is 24659 + 2
// = 24661. Kind 17 takes 24668 and 24669, which is why later kinds subtract 7 instead of 8: kind
// 18 is 24670. The last peace kind, 45, ends at 24682 + 15 = 24697, the last art loaded.
void WriteKindTable() {
  for (CursorKindInfo& k : g.kinds) k = CursorKindInfo{};
  for (int32_t kind = 0; kind < kCursorKinds; ++kind) {
    const bool peace = kind >= 23;
    const int32_t base = peace ? 24682 : 24659;
    const int32_t k = peace ? kind - 23 : kind;
    int32_t art = 0;
    if (k <= 7) art = base + k;
    else if (k <= 15) art = base + (k - 8);
    else if (k <= 17) art = base + (k - 8);
    else art = base + (k - 7);  // 17 spans two arts
    CursorKindInfo& info = g.kinds[size_t(kind)];
    info.firstArt = art;
    info.lastArt = k == 17 ? art + 1 : art;
  }
}

// Finds the hot spot from 0x03E0 marker pixels in the first art: the marker's column in the first
// run of the top row gives hotX, and the first row that starts with a marker at column 0 gives
// hotY. Markers at (5,0) and (0,7) give (5,7); a missing marker leaves 0. The size is the largest
// over the range, but only the first art makes the kind valid.
void Measure(CursorKindInfo& info) {
  info.width = info.height = 0;
  info.valid = 0;
  info.hotX = info.hotY = 0;
  for (int32_t id = info.firstArt; id <= info.lastArt && id >= 0; ++id) {
    const ArtRleImage* art = CursorArt(id);
    if (!art) continue;
    if (id == info.firstArt) {
      RleRowReader top(*art, 0);
      RleRun run;
      if (top.Next(run)) {
        for (int32_t i = 0; i < run.length; ++i)
          if (RleRowReader::ReadU16(run.pixels + size_t(i) * 2) == 0x03E0) {
            // The hot spot fields are bytes, so a larger column is held at 255 instead of wrapping
            // round.
            info.hotX = uint8_t(std::min(run.start + i, 255));
            break;
          }
      }
      for (int32_t row = 0; row < art->height; ++row) {
        RleRowReader reader(*art, row);
        if (reader.Next(run) && run.start == 0 && RleRowReader::ReadU16(run.pixels) == 0x03E0) {
          info.hotY = uint8_t(std::min(row, 255));
          break;
        }
      }
      info.valid = 1;
    }
    info.width = std::max(info.width, art->width);
    info.height = std::max(info.height, art->height);
  }
}

void DrawArtInto(CursorImage& image, const ArtRleImage& art) {
  for (int32_t row = 0; row < image.height; ++row) {
    RleRowReader reader(art, row);
    RleRun run;
    while (reader.Next(run)) {
      for (int32_t i = 0; i < run.length; ++i) {
        const int32_t col = run.start + i;
        // The image can be one column narrower than the art, because BuildCursorImages rounds odd
        // widths down; the surplus column is dropped here.
        if (col < 0 || col >= image.width) continue;
        const uint16_t p = RleRowReader::ReadU16(run.pixels + size_t(i) * 2);
        if (p != 0) image.pixels[size_t(row) * size_t(image.width) + size_t(col)] = p;
      }
    }
  }
}

// Takes the pixel's red field as its brightness and scales each channel of the colour by it, in
// 555 format. Brightness 16 with a channel of 16 gives 16 * 16 / 32 = 8.
uint16_t Tint(uint16_t p, int32_t colour) {
  const int32_t r = (p >> 10) & 31;
  const int32_t R = (colour >> 10) & 31, G = (colour >> 5) & 31, B = colour & 31;
  return uint16_t((r * R / 32) << 10 | (r * G / 32) << 5 | (r * B / 32));
}

// 565 back to 555 (the low green bit is dropped).
uint16_t To555(uint16_t p) { return uint16_t((p >> 1) & 0xFFE0) | (p & 0x001F); }

// Recolours the facet images in place, on the first draw that needs them. The flag guards against
// a second pass, which would take already recoloured pixels as input. It is set before the hue
// lookup, so a missing hue leaves the images as they are until they are built again.
void RecolourFacetSet() {
  if (g.facetRecoloured) return;
  g.facetRecoloured = true;
  const HueEntry* hue = GetHueEntry(50);
  if (!hue) return;
  const bool use565 = IsUse565();
  for (CursorImage& image : g.facet) {
    for (uint16_t& p : image.pixels) {
      if (p == 0) continue;
      const uint16_t p555 = use565 ? To555(p) : p;
      // The red field picks the entry in the hue's colours; an opaque pixel without red uses entry
      // 1, not 0.
      const int32_t r = std::max((p555 >> 10) & 31, 1);
      const uint16_t out = hue->colours[r];
      p = use565 ? ConvertTo565(out) : out;
    }
  }
}

CursorWorldState (*g_WorldStateQuery)() = nullptr;
void (*g_TargetCursorOffHandler)() = nullptr;

CursorWorldState WorldState() {
  return g_WorldStateQuery ? g_WorldStateQuery() : CursorWorldState{};
}

bool PlayerInWarMode() { return WorldState().warMode; }

// The art id already tells war from peace; this only picks the set. War mode and facet 0 both use
// the war set, whose peace arts have their own colours, and other facets in peace use the
// recoloured set.
const CursorImage* ImageFor(int32_t artId) {
  const int32_t index = artId - kFirstCursorArt;
  if (index < 0 || index >= kCursorArtCount) return nullptr;
  const bool useWar = PlayerInWarMode() || WorldState().facet == 0;
  const CursorImage& image = useWar ? g.war[size_t(index)] : g.facet[size_t(index)];
  return image.pixels.empty() ? nullptr : &image;
}

// The screen rectangle of the snapshot clipped to a w x h surface.
bool ClipRect(const Snapshot& s, int32_t w, int32_t h, int32_t& x0, int32_t& y0, int32_t& x1,
              int32_t& y1) {
  // The result is half open. A cursor at x = -3 that is 10 wide gives x0 = 0 and x1 = 7; one
  // wholly outside, or of zero size, returns false.
  x0 = std::max(s.x, 0);
  y0 = std::max(s.y, 0);
  x1 = std::min(s.x + s.width, w);
  y1 = std::min(s.y + s.height, h);
  return x0 < x1 && y0 < y1;
}

}  // namespace

// ---- set-up -------------------------------------------------------------------------------------

void InitCursors() {
  {
    std::lock_guard<std::mutex> p(g_PositionLock);
    std::lock_guard<std::mutex> k(g_KindLock);
    std::lock_guard<std::mutex> i(g_ImageLock);
    // With kind -1 nothing is drawn, and the next UpdateCursorShape sees a change and fills in the
    // art and size.
    g.currentKind = -1;
    g.currentArt = -1;
    g.imageWidth = g.imageHeight = 0;
    g.storedX = g.storedY = 0;
    for (CursorImage& image : g.war) image = CursorImage{};
    for (CursorImage& image : g.facet) image = CursorImage{};
    g.facetRecoloured = false;
    g.savedValid = false;
    WriteKindTable();
  }
  CapturedGump.Reset();
  g_BusyCount.store(0);
  g_RequestedKind.exchange(0);
  g_Changed.exchange(1);
}

// Run InitCursors first: Measure walks the art ranges of its kind table, and a range of -1 leaves
// the kind invalid. The screen size must be known too, since art that doesn't fit it is skipped.
void BuildCursorImages() {
  for (CursorKindInfo& info : g.kinds) Measure(info);
  const int32_t tint = g_Config.combatHueColor;
  const bool use565 = IsUse565();
  int32_t maxW = 4, maxH = 4;
  for (int32_t i = 0; i < kCursorArtCount; ++i) {
    CursorImage& war = g.war[size_t(i)];
    CursorImage& facet = g.facet[size_t(i)];
    war = CursorImage{};
    facet = CursorImage{};
    const ArtRleImage* art = CursorArt(kFirstCursorArt + i);
    if (!art) continue;
    // Rounds the width down to an even number: 31 becomes 30, and a width of 1 becomes 0 and is
    // skipped.
    const int32_t w = art->width & ~1, h = art->height;
    if (w <= 0) continue;
    for (CursorImage* image : {&war, &facet}) {
      image->width = w;
      image->height = h;
      image->pixels.assign(size_t(w) * size_t(h), 0);
      DrawArtInto(*image, *art);
    }
    // The tint comes before the 565 conversion because Tint reads 555 fields. The runs are built
    // last, from the final pixels.
    if (i < kWarTintedCount && tint != 0)
      for (uint16_t& p : war.pixels)
        if (p != 0) p = Tint(p, tint);
    if (use565)
      for (CursorImage* image : {&war, &facet})
        for (uint16_t& p : image->pixels) p = ConvertTo565(p);
    war.BuildRuns();
    facet.BuildRuns();
    maxW = std::max(maxW, w);
    maxH = std::max(maxH, h);
  }
  g.facetRecoloured = false;
  // The save buffers take the widest and the tallest image, with the width rounded up to a
  // multiple of 4 (30 becomes 32), so a clipped image of either set fits.
  g.saveWidth = (maxW + 3) & ~3;
  g.saveHeight = maxH;
  g.saved.assign(size_t(g.saveWidth) * size_t(g.saveHeight), 0);
  g.compose.assign(g.saved.size(), 0);
  g.savedValid = false;
  g_Changed.exchange(1);
}

void FreeCursors() {
  // Keeps the images from going away while a drawing call that holds this lock is copying them.
  // Later draws find empty images and skip the cursor.
  std::lock_guard<std::recursive_mutex> render(RenderLock);
  for (CursorImage& image : g.war) image = CursorImage{};
  for (CursorImage& image : g.facet) image = CursorImage{};
  g.saved.clear();
  g.compose.clear();
  g.savedValid = false;
}

void SetSoftwareCursorEnabled(int enabled) { g.softwareCursor = enabled != 0; }

void SetCursorWorldStateQuery(CursorWorldState (*query)()) { g_WorldStateQuery = query; }

// ---- capture ---------------------------------------------------------------------------------------

void SetCapturedGump(CGump* gump) {
  if (gump && !IsValidObject(gump)) gump = nullptr;
  CapturedGump = gump;
}

void ForgetCapturedGump(CGump* gump) {
  // A gump that isn't the captured one leaves the capture with its holder.
  if (CapturedGump.Get() == gump) CapturedGump.Reset();
}

// ---- kinds ---------------------------------------------------------------------------------------

void SetCursorKind(int32_t kind) {
  // Only the request is stored here; the shown kind changes at the next UpdateCursorShape.
  if (!InWorldFlag) kind = 17;
  // Asking for the busy cursor raises the count from 0 to 1 but never further, so repeated
  // requests need one EndBusyCursor. Until the count is back at 0, every request in the world or
  // outside it turns into 20.
  if (kind == 20) {
    int32_t zero = 0;
    g_BusyCount.compare_exchange_strong(zero, 1);
  }
  if (g_BusyCount.load() > 0) kind = 20;
  if (g_RequestedKind.load() != kind) {
    g_RequestedKind.exchange(kind);
    g_Changed.exchange(1);
  }
}

int32_t GetCursorKind() { return g_RequestedKind.load(); }

void SetTargetCursorOn() {
  TargetingFlag = true;
  SetCursorKind(19);
}

void SetTargetCursorOff() {
  // The flag is cleared and the kind requested before the handler runs, so the handler already
  // sees targeting as off.
  TargetingFlag = false;
  SetCursorKind(17);
  if (g_TargetCursorOffHandler) g_TargetCursorOffHandler();
}

void SetTargetCursorOffHandler(void (*handler)()) { g_TargetCursorOffHandler = handler; }

// Only raises the count. The busy cursor appears once a later SetCursorKind call stores kind 20.
void BeginBusyCursor() { g_BusyCount.fetch_add(1); }

// Lowers the count but stops at 0, so a surplus call does nothing. A failed exchange reloads n and
// the loop tests it again. The requested kind stays 20 until the next SetCursorKind.
void EndBusyCursor() {
  int32_t n = g_BusyCount.load();
  while (n > 0 && !g_BusyCount.compare_exchange_weak(n, n - 1)) {
  }
}

int32_t GetBusyCursorCount() { return g_BusyCount.load(); }

void ResetCursorForKind(int32_t kind) {
  SetCursorKind(((kind >= 1 && kind <= 8) || (kind >= 31 && kind <= 38)) ? 0 : 17);
}

bool IsCursorChanged() { return g_Changed.load() != 0; }

CursorKindInfo GetCursorKindInfo(int32_t kind) {
  if (kind < 0 || kind >= kCursorKinds) return CursorKindInfo{};
  return g.kinds[size_t(kind)];
}

int32_t GetShownCursorKind() {
  std::lock_guard<std::mutex> k(g_KindLock);
  return g.currentKind;
}

// The pointer refers to the stored image, so it goes stale when the cursors are built again or
// freed. No lock is taken, which lets UpdateCursorShape call this while holding its own.
const uint16_t* GetCursorImage(int32_t artId, bool facetSet, int32_t& width, int32_t& height) {
  width = height = 0;
  const int32_t index = artId - kFirstCursorArt;
  if (index < 0 || index >= kCursorArtCount) return nullptr;
  const CursorImage& image = facetSet ? g.facet[size_t(index)] : g.war[size_t(index)];
  if (image.pixels.empty()) return nullptr;
  width = image.width;
  height = image.height;
  return image.pixels.data();
}

// ---- position and direction ------------------------------------------------------------------------

void GetMousePosition(int32_t& x, int32_t& y) {
  int32_t hx = 0, hy = 0;
  // Reads the hot spot first and lets the kind lock go before taking the position lock; holding
  // both in this order would reverse the order used elsewhere.
  CurrentHotSpot(hx, hy);
  std::lock_guard<std::mutex> p(g_PositionLock);
  x = g.storedX + hx;
  y = g.storedY + hy;
}

void SetSystemCursorPosition(int32_t x, int32_t y) {
  g_SystemX.store(x);
  g_SystemY.store(y);
}

void GetSystemCursorPosition(int32_t& x, int32_t& y) {
  x = g_SystemX.load();
  y = g_SystemY.load();
}

// Stores the corner, not the point: with a hot spot of (5,7), a move to (100,80) stores (95,73),
// and GetMousePosition adds the hot spot back.
void OnMouseMove(int32_t x, int32_t y) {
  int32_t hx = 0, hy = 0;
  CurrentHotSpot(hx, hy);
  {
    std::lock_guard<std::mutex> p(g_PositionLock);
    g.storedX = x - hx;
    g.storedY = y - hy;
  }
  UpdateCursorShape();
}

// Splits the plane by the slopes 2:1 and 1:2, with y growing downward. For dx = 10, a dy of -30
// gives 0, -10 gives 1, 0 gives 2, 10 gives 3 and 20 gives 4. The left half mirrors this: (-10,0)
// gives 6 and (-10,-10) gives 7. A zero offset gives 0.
int32_t DirectionFromCentreOffset(int32_t dx, int32_t dy) {
  if (dx > 0) {
    if (dy < -2 * dx) return 0;
    if (2 * dy < -dx) return 1;
    if (2 * dy < dx) return 2;
    if (dy >= 2 * dx) return 4;
    return 3;
  }
  const int32_t a = -dx;
  if (dy > 2 * a) return 4;
  if (2 * dy > a) return 5;
  if (2 * dy > -a) return 6;
  if (dy <= -2 * a) return 0;
  return 7;
}

namespace {
// The pointer's offset from the game-area centre; false outside the area.
bool PointerOffset(int32_t& dx, int32_t& dy) {
  int32_t x = 0, y = 0;
  GetMousePosition(x, y);
  const int32_t w = GetScreenWidth(), h = GetScreenHeight();
  const int32_t lx = x - ViewportOffset.x, ly = y - ViewportOffset.y;
  // The offset is filled in even when the pointer is outside; GetPointerDirection with
  // `anyPosition` and the walk ellipse test rely on that.
  dx = lx - w / 2;
  dy = ly - h / 2;
  return lx >= 0 && ly >= 0 && lx < w && ly < h;
}
}  // namespace

int32_t GetPointerDirection(int32_t anyPosition) {
  int32_t dx = 0, dy = 0;
  if (!PointerOffset(dx, dy) && !anyPosition) return -1;
  return DirectionFromCentreOffset(dx, dy);
}

bool IsPointInWalkEllipse(int32_t dx, int32_t dy) {
  // The products are 64-bit so that large offsets don't overflow. Straight down the limit is 160
  // (16 * 25600 = 409600, still inside); sideways 213 is inside and 214 is not.
  return 9 * int64_t(dx) * dx + 16 * int64_t(dy) * dy <= 409600;
}

bool IsPointerInWalkEllipse() {
  int32_t dx = 0, dy = 0;
  PointerOffset(dx, dy);
  return IsPointInWalkEllipse(dx, dy);
}

bool IsPointerOutsideWalkEllipse() { return !IsPointerInWalkEllipse(); }

// ---- shape ---------------------------------------------------------------------------------------

void UpdateCursorShape() {
  int32_t kind = g_RequestedKind.load();
  if (kind == 0) {
    int32_t dx = 0, dy = 0;
    const bool inside = PointerOffset(dx, dy);
    if (!inside) kind = 17;
    else kind = DirectionFromCentreOffset(dx, dy) + (IsPointInWalkEllipse(dx, dy) ? 8 : 0);
  }
  if (!PlayerInWarMode()) kind += 23;
  if (kind < -1 || kind >= kCursorKinds) return;
  std::lock_guard<std::mutex> p(g_PositionLock);
  std::lock_guard<std::mutex> k(g_KindLock);
  // An unchanged kind leaves the stored corner, the size and the changed flag alone.
  if (kind == g.currentKind) return;
  g_Changed.exchange(1);
  // The pointer stays where it is: the stored corner moves by the change of
  // hot spot, so a new cursor (a target ring centred on its point) picks the
  // same spot as the one it replaces until the next move.
  const auto hotSpot = [](int32_t of, int32_t& hx, int32_t& hy) {
    hx = hy = 0;
    if (of < 0 || of >= kCursorKinds || !g.kinds[size_t(of)].valid) return;
    hx = g.kinds[size_t(of)].hotX;
    hy = g.kinds[size_t(of)].hotY;
  };
  int32_t oldX = 0, oldY = 0, newX = 0, newY = 0;
  hotSpot(g.currentKind, oldX, oldY);
  hotSpot(kind, newX, newY);
  // If the hot spot goes from (5,7) to (16,16), the corner moves by (-11,-9) and corner plus hot
  // spot stays the same.
  g.storedX += oldX - newX;
  g.storedY += oldY - newY;
  {
    std::lock_guard<std::mutex> i(g_ImageLock);
    const CursorKindInfo* info = kind >= 0 ? &g.kinds[size_t(kind)] : nullptr;
    int32_t w = 0, h = 0;
    // Either set would do, since both are built from the same art at the same size. A missing
    // image leaves 0 x 0, which ClipRect rejects.
    if (info && info->valid) GetCursorImage(info->firstArt, false, w, h);
    g.imageWidth = w;
    g.imageHeight = h;
  }
  g.currentKind = kind;
  g.currentArt = kind >= 0 ? g.kinds[size_t(kind)].firstArt : -1;
}

void GetCursorImageSize(int32_t& width, int32_t& height) {
  std::lock_guard<std::mutex> i(g_ImageLock);
  width = g.imageWidth;
  height = g.imageHeight;
}

// ---- drawing -------------------------------------------------------------------------------------

namespace {

// Draws the snapshot's image over the saved pixels into `compose` (the
// clipped rectangle, row width w1).
void ComposeOver(const Snapshot& s, const CursorImage& image, int32_t x0, int32_t y0, int32_t x1,
                 int32_t y1) {
  // `saved` and `compose` are packed to the clipped width, not to saveWidth; the copying loops in
  // DrawCursorToScreen must use the same row length.
  const int32_t w = x1 - x0;
  for (int32_t y = y0; y < y1; ++y) {
    const uint16_t* src = image.pixels.data() + size_t(y - s.y) * size_t(image.width);
    uint16_t* out = g.compose.data() + size_t(y - y0) * size_t(w);
    const uint16_t* under = g.saved.data() + size_t(y - y0) * size_t(w);
    for (int32_t x = x0; x < x1; ++x) {
      const int32_t ix = x - s.x;
      const uint16_t p = ix < image.width ? src[ix] : 0;
      out[x - x0] = p != 0 ? p : under[x - x0];
    }
  }
}

// Guards the save buffers against overrun; after FreeCursors they are empty and nothing fits.
bool SaveFits(int32_t w, int32_t h) {
  return w <= g.saveWidth && h <= g.saveHeight &&
         size_t(w) * size_t(h) <= g.saved.size();
}

}  // namespace

void CompositeCursor() {
  if (!g.softwareCursor) return;
  int32_t sx = 0, sy = 0, lx = 0, ly = 0;
  GetSystemCursorPosition(sx, sy);
  GetMousePosition(lx, ly);
  // A moved pointer is taken here; the frame being presented draws it, so
  // no extra presentation of the kept frame is needed.
  if (sx != lx || sy != ly) OnMouseMove(sx, sy);
  std::lock_guard<std::recursive_mutex> render(RenderLock);
  const Snapshot s = TakeSnapshot();
  // Drops the old rectangle first, so an early return below leaves nothing for RestoreUnderCursor
  // to put back.
  g.savedValid = false;
  g.savedW = g.savedH = 0;
  if (s.kind < 0) return;
  const CursorImage* image = ImageFor(s.art);
  if (!image) return;
  if (!PlayerInWarMode() && WorldState().facet != 0) RecolourFacetSet();
  uint16_t* pixels = ScreenBufferPixelsPutBack();
  const int32_t W = ScreenBufferWidth(), H = ScreenBufferHeight();
  if (!pixels || W <= 0 || H <= 0) return;
  Snapshot clipped = s;
  // The recorded size and the image are read separately, so the smaller of the two keeps the copy
  // within the image.
  clipped.width = std::min(s.width, image->width);
  clipped.height = std::min(s.height, image->height);
  int32_t x0, y0, x1, y1;
  if (!ClipRect(clipped, W, H, x0, y0, x1, y1)) return;
  const int32_t w = x1 - x0, h = y1 - y0;
  if (!SaveFits(w, h)) return;
  // Rows follow each other W pixels apart in the ring; a row that crosses
  // the ring's end is addressed pixel by pixel.
  const int64_t n = int64_t(W) * H;
  int64_t first = ScreenPixelIndex(x0, y0);
  // Steps one row down and wraps at the ring's end: with W = 800 and n = 480000, a row at 479500
  // is followed by one at 480300 - 480000 = 300.
  for (int32_t y = y0; y < y1; ++y, first = first + W >= n ? first + W - n : first + W) {
    const int32_t iy = y - s.y;
    const uint16_t* src = image->pixels.data() + size_t(iy) * size_t(image->width);
    uint16_t* save = g.saved.data() + size_t(y - y0) * size_t(w);
    if (first + w <= n) {
      uint16_t* row = pixels + first - x0;  // indexed by screen x
      std::memcpy(save, row + x0, size_t(w) * sizeof(uint16_t));
      const CursorRun* run = image->runs.data() + image->rowFirst[size_t(iy)];
      const CursorRun* runEnd = image->runs.data() + image->rowFirst[size_t(iy) + 1];
      for (; run != runEnd; ++run) {
        // Clips a run to the visible columns. With s.x = -3, a run at 2 of length 4 covers screen
        // columns -1..2, so 0..2 are copied from image column 3 on.
        const int32_t a = std::max(s.x + run->start, x0);
        const int32_t b = std::min(s.x + run->start + run->length, x1);
        if (a < b) std::memcpy(row + a, src + (a - s.x), size_t(b - a) * sizeof(uint16_t));
      }
    } else {
      for (int32_t x = x0; x < x1; ++x) {
        const int64_t at = first + (x - x0);
        uint16_t& dst = pixels[at >= n ? at - n : at];
        save[x - x0] = dst;
        const uint16_t p = src[x - s.x];
        if (p != 0) dst = p;
      }
    }
  }
  g.savedX = x0;
  g.savedY = y0;
  g.savedW = w;
  g.savedH = h;
}

GumpRect ComposedCursorRect() {
  // These fields are shared with DrawCursorToScreen, which overwrites them; read the rectangle
  // before the next redraw.
  if (g.savedW <= 0 || g.savedH <= 0) return GumpRect{};
  return GumpRect{g.savedX, g.savedY, g.savedX + g.savedW, g.savedY + g.savedH};
}

void RestoreUnderCursor() {
  if (!g.softwareCursor) return;
  std::lock_guard<std::recursive_mutex> render(RenderLock);
  uint16_t* pixels = ScreenBufferPixelsPutBack();
  const int32_t W = ScreenBufferWidth(), H = ScreenBufferHeight();
  const int32_t x0 = g.savedX, y0 = g.savedY, w = g.savedW, h = g.savedH;
  // The buffer may have another size than when the pixels were saved; a rectangle that no longer
  // fits is not written back.
  if (pixels && w > 0 && h > 0 && x0 + w <= W && y0 + h <= H && SaveFits(w, h)) {
    const int64_t n = int64_t(W) * H;
    int64_t first = ScreenPixelIndex(x0, y0);
    for (int32_t y = y0; y < y0 + h; ++y, first = first + W >= n ? first + W - n : first + W) {
      const uint16_t* save = g.saved.data() + size_t(y - y0) * size_t(w);
      if (first + w <= n) {
        std::memcpy(pixels + first, save, size_t(w) * sizeof(uint16_t));
      } else {
        for (int32_t x = 0; x < w; ++x) {
          const int64_t at = first + x;
          pixels[at >= n ? at - n : at] = save[x];
        }
      }
    }
  }
  // The saved pixels stay in use: the screen buffer is clean again, but the presented frame still
  // shows the cursor, and DrawCursorToScreen erases it with them.
  g.savedValid = w > 0 && h > 0;
  g_Changed.exchange(0);
}

void DrawCursorToScreen(int32_t takeRenderLock) {
  if (!g.softwareCursor) return;
  std::unique_lock<std::recursive_mutex> render(RenderLock, std::defer_lock);
  // With 0 the lock is left to the caller. The mutex is recursive, so a thread that already holds
  // it may also pass 1.
  if (takeRenderLock) render.lock();
  const Snapshot s = TakeSnapshot();
  if (s.kind < 0) return;
  int32_t W = 0, H = 0;
  uint16_t* frame = KeptFramePixels(W, H);
  if (!frame || W <= 0 || H <= 0) return;
  // (a) The old cursor goes: the pixels under it were saved.
  if (g.savedValid && g.savedX + g.savedW <= W && g.savedY + g.savedH <= H &&
      SaveFits(g.savedW, g.savedH)) {
    for (int32_t y = 0; y < g.savedH; ++y)
      std::memcpy(frame + size_t(g.savedY + y) * size_t(W) + size_t(g.savedX),
                  g.saved.data() + size_t(y) * size_t(g.savedW),
                  size_t(g.savedW) * sizeof(uint16_t));
  }
  g.savedValid = false;
  g.savedW = g.savedH = 0;
  const CursorImage* image = ImageFor(s.art);
  if (image) {
    if (!PlayerInWarMode() && WorldState().facet != 0) RecolourFacetSet();
    Snapshot clipped = s;
    clipped.width = std::min(s.width, image->width);
    clipped.height = std::min(s.height, image->height);
    int32_t x0, y0, x1, y1;
    if (ClipRect(clipped, W, H, x0, y0, x1, y1) && SaveFits(x1 - x0, y1 - y0)) {
      // Saving has to follow the erasing in (a); otherwise, where the rectangles overlap, the old
      // cursor would be saved as background and come back at the next redraw.
      const int32_t w = x1 - x0, h = y1 - y0;
      // (b) Save what the new rectangle covers, (c) compose and put it up.
      for (int32_t y = 0; y < h; ++y)
        std::memcpy(g.saved.data() + size_t(y) * size_t(w),
                    frame + size_t(y0 + y) * size_t(W) + size_t(x0), size_t(w) * sizeof(uint16_t));
      ComposeOver(s, *image, x0, y0, x1, y1);
      for (int32_t y = 0; y < h; ++y)
        std::memcpy(frame + size_t(y0 + y) * size_t(W) + size_t(x0),
                    g.compose.data() + size_t(y) * size_t(w), size_t(w) * sizeof(uint16_t));
      g.savedX = x0;
      g.savedY = y0;
      g.savedW = w;
      g.savedH = h;
      g.savedValid = true;
    }
  }
  // Presents even when no new cursor was drawn, so that the erased one disappears from the window.
  PresentKeptFrame();
  g_Changed.exchange(0);
}
