#include "ui/screen.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <random>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/clock.h"
#include "core/cliloc.h"
#include "core/data_files.h"
#include "core/language.h"
#include "core/window_state.h"
#include "core/options.h"
#include "core/string_table.h"
#include "core/wide_string.h"
#include "core/session.h"
#include "platform/display.h"
#include "platform/frame_changes.h"
#include "ui/blit.h"
#include "ui/draw.h"
#include "ui/gump.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/pixel_copy.h"
#include "ui/tooltip_gump.h"
#include "ui/cursor.h"

std::recursive_mutex RenderLock;
bool FullScreenFlag = false;
ViewportOffsetT ViewportOffset;
int32_t ViewRingOffset = 0;

namespace {
void (*g_FullViewRedrawHandler)() = nullptr;
void (*g_BeforePresentHandler)() = nullptr;

struct SavedPiece {
  int64_t shift;  // physical index of screen pixel (0, 0) for this piece
  GumpRect rect;
};

struct ScreenState {
  int32_t width = 0, height = 0;
  std::vector<uint16_t> pixels;     // physical ring, width * height
  std::vector<uint16_t> saveUnder;  // same indices as pixels
  std::vector<SavedPiece> pieces;
  // What the last presentation put back, and whether the save-under still
  // holds exactly the screen's pixels there: a gump whose piece lies inside
  // one of these and meets nothing written since needs no copy of its own.
  std::vector<SavedPiece> kept;
  bool keptHolds = false;
  // The writes noted since the last presentation put the pieces back, as
  // physical rectangles (column and row ranges of the buffer's storage).
  static constexpr size_t kMaxWrites = 32;
  GumpRect writes[kMaxWrites]{};
  size_t writeCount = 0;
  int64_t copiedPixels = 0;
  // What may differ from the frame the display was last given, row by
  // row: the columns the gumps drew into since then and in the frame
  // before (the put-back undid those), the columns the world view wrote, and
  // the cursor's rectangles. `untracked` when anything else may have
  // changed the screen, or the ring moved: the next presentation compares
  // every row. The cursor timer's thread sets it when it draws into the kept
  // frame.
  using RowSpan = platform::FrameChanges::RowSpan;
  std::vector<RowSpan> drawn, drawnBefore, compare;
  std::vector<RowSpan> written;  // the columns of each row the world view wrote
  std::atomic<bool> untracked{true};
  // Between a redraw's first saved piece and the put-back: a write then is
  // undone by the put-back after the presentation, so the next one
  // compares everything.
  bool inFrame = false;
  bool writtenInFrame = false;
  int64_t presentedBase = -1;
  GumpRect cursorBefore{};
  int64_t comparedPixels = 0;
  // The last presented frame's drawing, in order: every saved piece and
  // every blit with the pixels it took. While `composedKept`, the put-back
  // after that presentation has not been done: the screen still holds the
  // composed frame over the kept pieces, and the next frame's drawing is
  // compared with these steps instead of being done. While every step is the
  // same the frame is already on the screen; at the first that differs (or
  // when anyone takes the pixels) the put-back is done, the steps matched so
  // far are drawn again from their copies, and drawing goes on as ever.
  struct DrawStep {
    SpanOp op;  // null: a saved piece
    int64_t shift;
    GumpRect rect;
    int32_t hue;
    const uint16_t* blendTable;
    uint16_t hueColours[32];
    size_t at;  // the source's pixels in `stepPixels`, rect-sized rows
    uint64_t digest;  // of those pixels
    // For a blit of art decoded for it: the pixels follow from the record,
    // so the same record, offset and pixel layout make the same source.
    struct ArtSource {
      const uint8_t* record = nullptr;  // none: the source was not art
      size_t bytes = 0;
      uint32_t dataFiles = 0;  // the record is rewritten in place only when this moves
      int32_t dx = 0, dy = 0;  // where the art's corner lies from the rectangle's
      bool use565 = false;
      bool operator==(const ArtSource&) const = default;
    } art{};
  };
  std::vector<DrawStep> steps;
  std::vector<uint16_t> stepPixels;
  bool composedKept = false;
  size_t matchedSteps = 0;
  // False once this frame did something its steps cannot repeat.
  bool stepsComplete = true;
  // Whether a blit of this frame, or of the kept one, reached out of every
  // piece saved before it: a write there would then be drawn over again.
  bool drewOutsidePieces = false;
  bool keptDrewOutsidePieces = false;
  bool reuseFrames = true;
  int64_t reusedFrames = 0;
  bool overflowed = false;
  bool overflowThisFrame = false;
  // The piece of the running redraw: its rectangle and address shift.
  bool drawing = false;
  GumpRect piece{};
  int64_t shift = 0;
  // The frame the display was last given, in screen order, and what
  // changed in it since.
  platform::FrameChanges shown;
  std::vector<uint16_t> rowScratch;  // a ring row that wraps, put together
  std::string screenshotPath;
  bool screenshotWritten = false;
  // Tooltip.
  GumpHandle tipGump;
  CWideString tipText;
  // The text asked of the gump under the pointer, kept from frame to frame
  // so that asking allocates nothing; `tipAsking` while it is in use.
  CWideString tipAsked;
  bool tipAsking = false;
  uint32_t tipStart = 0;
  bool tipShown = false;
  int32_t tipX = 0, tipY = 0;
  GumpHandle menuBar;
  // The full-screen mode in use; 0 while windowed.
  int32_t modeWidth = 0, modeHeight = 0;
  CGump* (*menuBarCreator)() = nullptr;
};
ScreenState g;

int64_t RingSize() { return int64_t(g.width) * g.height; }

// Physical index of screen pixel (0, 0).
int64_t RingBase() {
  const int64_t n = RingSize();
  if (n == 0) return 0;
  int64_t d = (int64_t(ViewRingOffset) - int64_t(g.width) * ViewportOffset.y - ViewportOffset.x) % n;
  if (d < 0) d += n;
  return d;
}

GumpRect Intersect(const GumpRect& a, const GumpRect& b) {
  return GumpRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom)};
}
bool Empty(const GumpRect& r) { return r.left >= r.right || r.top >= r.bottom; }

bool EqualIgnoringCase(const CWideString& a, const CWideString& b) {
  if (a.Length() != b.Length()) return false;
  for (int32_t i = 0; i < a.Length(); ++i) {
    char16_t x = *a.CharAt(uint32_t(i)), y = *b.CharAt(uint32_t(i));
    if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
    if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
    if (x != y) return false;
  }
  return true;
}

void UpdateMenuBar() {
  const bool disabled = GetBoolOption(u"DisableMenubar");
  CGump* bar = g.menuBar.Get();
  if (!bar && !disabled) {
    if (!g.menuBarCreator) return;
    bar = g.menuBarCreator();
    if (!bar) return;
    bar->Link(nullptr);
    g.menuBar = bar;
    bar->BringToFront(1);
  } else if (bar && !disabled) {
    bar->BringToFront(1);
  } else if (bar && disabled) {
    delete bar;
    g.menuBar.Reset();
  }
}

CGump* ShowTooltipIfDue() {
  if (!GetBoolOption(u"UseToolTips")) return nullptr;
  int32_t px = 0, py = 0;
  GetMousePosition(px, py);
  CGump* under = FindGumpAtPoint(px, py, nullptr, false);
  if (!under || std::strcmp(under->GetDebugName(), "tutorial gump") == 0) return nullptr;
  CWideString own;
  const bool kept = !std::exchange(g.tipAsking, true);
  struct Done {
    bool kept;
    ~Done() {
      if (kept) g.tipAsking = false;
    }
  } done{kept};
  CWideString& text = kept ? g.tipAsked : own;
  text.AssignWide(nullptr);
  under->GetToolTipString(text, px, py);
  if (under != g.tipGump.Get() || !EqualIgnoringCase(text, g.tipText)) {
    g.tipGump = under;
    g.tipText = text;
    g.tipStart = ClockNow();
    return nullptr;
  }
  const uint32_t delay = uint32_t(std::max(GetIntOption(u"ToolTipPreDelay"), 100));
  if (TickDiff(ClockNow(), g.tipStart) <= delay || text.IsEmpty()) return nullptr;
  CGump* tip = new CTooltipGump(0, 0, text);
  int32_t cw = 0, ch = 0;
  GetCursorImageSize(cw, ch);
  int32_t tx = px > 320 ? px - tip->width : (cw <= 250 ? px + cw : px);
  int32_t ty = py > 240 ? py - tip->height : py;
  if (tx >= g.width || ty >= g.height) {
    delete tip;
    return nullptr;
  }
  tx -= std::max(0, tx + tip->width - g.width);
  ty -= std::max(0, ty + tip->height - g.height);
  tip->x = tx;
  tip->y = ty;
  g.tipShown = true;
  g.tipX = tx;
  g.tipY = ty;
  return tip;
}

void DrawKeptStepsAgain();

// Nothing the save-under holds can be trusted any more: the next redraw
// copies every piece.
void ForgetKeptPieces() {
  DrawKeptStepsAgain();
  g.keptHolds = false;
  g.writeCount = 0;
  g.untracked = true;
  if (g.inFrame) g.writtenInFrame = true;
}

// The per-row tables follow the screen's height; new ones know nothing.
void EnsureRowTables() {
  const size_t h = size_t(std::max(g.height, 0));
  if (g.drawn.size() == h) return;
  g.drawn.assign(h, {});
  g.drawnBefore.assign(h, {});
  g.compare.assign(h, {});
  g.written.assign(h, {});
  g.untracked = true;
}

void Widen(ScreenState::RowSpan& s, int32_t from, int32_t to) {
  if (from >= to) return;
  if (s.from >= s.to) {
    s = {from, to};
    return;
  }
  s.from = std::min(s.from, from);
  s.to = std::max(s.to, to);
}

// The screen columns a physical rectangle of the buffer covers, row by row,
// under the current ring base (each storage row lies on one or two screen
// rows).
void MarkWrittenRows(const GumpRect& r) {
  EnsureRowTables();
  const int64_t W = g.width, n = RingSize(), d = RingBase();
  if (W <= 0 || n <= 0 || r.top >= r.bottom) return;
  // Each storage row starts W later on the screen than the one before: the
  // screen place of its first pixel steps along without a division.
  int64_t at = ((int64_t(r.top) * W + r.left - d) % n + n) % n;
  int64_t y = at / W, x = at % W;
  const int64_t span = r.right - r.left;
  for (int32_t row = r.top; row < r.bottom; ++row) {
    // The row runs on into the next screen row when it passes the right edge.
    Widen(g.written[size_t(y)], int32_t(x), int32_t(std::min(x + span, W)));
    if (x + span > W) Widen(g.written[size_t((y + 1) % g.height)], 0, int32_t(x + span - W));
    if (++y == g.height) y = 0;
  }
}

// Storage rows [first / W, ...) of `height` rows of `width` pixels each,
// W apart from `first`: one or two physical rectangles (a row that starts
// near the end of a storage row runs on into the next one).
template <typename Fn>
void ForEachPhysicalRect(int64_t first, int32_t width, int32_t height, Fn&& fn) {
  const int64_t W = g.width;
  if (W <= 0 || width <= 0 || height <= 0) return;
  const int32_t row = int32_t(first / W), col = int32_t(first % W);
  const int32_t end = col + width;
  fn(GumpRect{col, row, int32_t(std::min<int64_t>(end, W)), row + height});
  if (end > W) fn(GumpRect{0, row + 1, int32_t(end - W), row + 1 + height});
}

void NoteWrite(const GumpRect& r) {
  MarkWrittenRows(r);
  if (g.inFrame) g.writtenInFrame = true;
  if (!g.keptHolds) return;
  if (g.writeCount == ScreenState::kMaxWrites) {
    ForgetKeptPieces();
    return;
  }
  g.writes[g.writeCount++] = r;
}

// A blit target left pointing into the screen may have drawn anywhere in it.
bool BlitTargetOnScreen() {
  const uint16_t* target = GetBlitTarget().base;
  return target != nullptr && !g.pixels.empty() && target >= g.pixels.data() &&
         target < g.pixels.data() + g.pixels.size();
}

bool Meets(const GumpRect& a, const GumpRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Whether the piece lies where `r` placed with `shift` lies, and holds all of it.
bool PieceHolds(const SavedPiece& p, const GumpRect& r, int64_t shift) {
  return p.shift == shift && p.rect.left <= r.left && p.rect.top <= r.top &&
         p.rect.right >= r.right && p.rect.bottom >= r.bottom;
}

// Whether a write of `height` rows of `width` pixels from physical index
// `first`, the buffer's width apart, stays inside the buffer.
bool WriteInsideBuffer(int64_t first, int32_t width, int32_t height) {
  return first >= 0 && width >= 0 && height >= 0 && width <= g.width &&
         first + int64_t(std::max(height - 1, 0)) * g.width + width <= int64_t(g.pixels.size());
}

// Whether the save-under already holds the screen's pixels of `r` placed
// with `shift`: it lies inside a piece the last presentation put back and
// nothing written since meets it.
bool SaveUnderStillHolds(const GumpRect& r, int64_t shift) {
  if (!g.keptHolds) return false;
  if (BlitTargetOnScreen()) {
    ForgetKeptPieces();
    return false;
  }
  if (std::none_of(g.kept.begin(), g.kept.end(),
                   [&](const SavedPiece& k) { return PieceHolds(k, r, shift); }))
    return false;
  bool met = false;
  ForEachPhysicalRect(shift + int64_t(r.top) * g.width + r.left, r.right - r.left,
                      r.bottom - r.top, [&](const GumpRect& piece) {
                        for (size_t i = 0; i < g.writeCount && !met; ++i)
                          met = Meets(piece, g.writes[i]);
                      });
  return !met;
}

// Puts the saved pixels of `pieces` back on the screen, the last saved first.
void PutPiecesBack(const std::vector<SavedPiece>& pieces) {
  const int32_t w = g.width;
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
    const GumpRect& r = it->rect;
    for (int32_t row = r.top; row < r.bottom; ++row) {
      const int64_t at = it->shift + int64_t(row) * w + r.left;
      std::memcpy(&g.pixels[size_t(at)], &g.saveUnder[size_t(at)],
                  size_t(r.right - r.left) * sizeof(uint16_t));
    }
  }
}

size_t StepPixelsEnd(size_t steps) {
  if (steps == 0) return 0;
  const ScreenState::DrawStep& s = g.steps[steps - 1];
  return s.op ? s.at + size_t(s.rect.right - s.rect.left) * size_t(s.rect.bottom - s.rect.top)
              : s.at;
}

// The kept steps are forgotten: the screen buffer was remade or cleared.
void DropKeptSteps() {
  g.composedKept = false;
  g.matchedSteps = 0;
  g.steps.clear();
  g.stepPixels.clear();
  // Steps kept earlier in a running frame are gone with them.
  g.stepsComplete = !g.inFrame;
}

// Leaves the kept composed frame: the put-back the last presentation left
// undone is done, and the steps this frame matched so far are drawn again,
// so that the screen holds what drawing every step would have made.
void DrawKeptStepsAgain() {
  if (!g.composedKept) return;
  g.composedKept = false;
  PutPiecesBack(g.kept);
  const int32_t hue = CurrentHueIndex;
  const uint16_t* table = CurrentEffectBlendTable;
  for (size_t i = 0; i < g.matchedSteps; ++i) {
    const ScreenState::DrawStep& s = g.steps[i];
    if (!s.op) continue;
    CurrentHueIndex = s.hue;
    CurrentEffectBlendTable = s.blendTable;
    const int32_t w = s.rect.right - s.rect.left;
    for (int32_t row = s.rect.top; row < s.rect.bottom; ++row) {
      const int64_t at = s.shift + int64_t(row) * g.width + s.rect.left;
      s.op(&g.pixels[size_t(at)], &g.stepPixels[s.at + size_t(row - s.rect.top) * size_t(w)], w);
    }
  }
  CurrentHueIndex = hue;
  CurrentEffectBlendTable = table;
  g.steps.resize(g.matchedSteps);
  g.stepPixels.resize(StepPixelsEnd(g.steps.size()));
}

// Whether a write (as ScreenBufferPixelsForRows takes it) meets a kept
// piece, or lies past the buffer.
bool WriteMeetsKeptPieces(int64_t first, int32_t width, int32_t height) {
  if (!WriteInsideBuffer(first, width, height)) return true;
  bool met = false;
  ForEachPhysicalRect(first, width, height, [&](const GumpRect& write) {
    for (const SavedPiece& k : g.kept) {
      const GumpRect& r = k.rect;
      ForEachPhysicalRect(k.shift + int64_t(r.top) * g.width + r.left, r.right - r.left,
                          r.bottom - r.top,
                          [&](const GumpRect& piece) { met = met || Meets(piece, write); });
      if (met) return;
    }
  });
  return met;
}

// Whether `r` lies inside one of this frame's pieces, looking only at the
// first and the last few.
bool InsideAPiece(const GumpRect& r) {
  const size_t n = g.pieces.size();
  for (size_t i = 0; i < n; ++i) {
    if (i == 8 && n > 16) i = n - 8;
    if (PieceHolds(g.pieces[i], r, g.shift)) return true;
  }
  return false;
}

// A kept frame whose steps were not all drawn again this time (a window
// closed) is left before the frame is presented or anyone looks at it.
void SettleKeptFrame() {
  if (g.composedKept && (g.matchedSteps != g.steps.size() || BlitTargetOnScreen()))
    DrawKeptStepsAgain();
}

void CurrentHueColours(uint16_t (&out)[32]) {
  const uint16_t* c = HueColoursOf(CurrentHueIndex);
  if (c) std::memcpy(out, c, sizeof out);
  else std::memset(out, 0, sizeof out);
}

constexpr uint64_t kDigestMultiplier = 0x9E3779B97F4A7C15ull;
uint64_t DigestStep(uint64_t v, uint64_t word) {
  return std::rotl(v ^ word, 29) * kDigestMultiplier;
}

uint64_t FinishDigest(uint64_t v) {
  v ^= v >> 33;
  v *= 0xFF51AFD7ED558CCDull;
  return v ^ (v >> 33);
}

// The last bytes of a row, fewer than a block: eight at a time into `v`.
uint64_t DigestRowEnd(uint64_t v, const unsigned char* bytes, size_t i, size_t n) {
  for (; i + 8 <= n; i += 8) {
    uint64_t q;
    std::memcpy(&q, bytes + i, sizeof q);
    v = DigestStep(v, q);
  }
  if (i < n) {
    uint64_t q = 0;
    std::memcpy(&q, bytes + i, n - i);
    v = DigestStep(v, q);
  }
  return v;
}

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] inline __m256i DigestLanes(__m256i s, __m256i x, __m256i k) {
  s = _mm256_xor_si256(s, x);
  s = _mm256_or_si256(_mm256_slli_epi32(s, 13), _mm256_srli_epi32(s, 19));
  return _mm256_mullo_epi32(s, k);
}

// The wide form: thirty-two 32-bit lanes, each word moved through an odd
// multiple of its rotation, folded into the narrow chain at the end.
[[gnu::target("avx2")]] uint64_t RowsDigestWide(const uint16_t* source, size_t stride, size_t w,
                                                size_t h, uint64_t key) {
  const __m256i k = _mm256_set1_epi32(int32_t(0x9E3779B1u));
  __m256i s[4] = {_mm256_set1_epi32(int32_t(uint32_t(key))),
                  _mm256_set1_epi32(int32_t(uint32_t(key >> 32))),
                  _mm256_set1_epi32(int32_t(~uint32_t(key))),
                  _mm256_set1_epi32(int32_t(~uint32_t(key >> 32)))};
  uint64_t tail = key * kDigestMultiplier;
  const size_t n = w * sizeof(uint16_t);
  for (size_t row = 0; row < h; ++row) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(source + row * stride);
    size_t i = 0;
    for (; i + 128 <= n; i += 128)
      for (int j = 0; j < 4; ++j)
        s[j] = DigestLanes(
            s[j], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i + 32 * j)), k);
    for (; i + 32 <= n; i += 32)
      s[0] = DigestLanes(s[0], _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i)), k);
    tail = DigestRowEnd(tail, bytes, i, n);
  }
  uint64_t lanes[16];
  for (int j = 0; j < 4; ++j) _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes + 4 * j), s[j]);
  uint64_t v = DigestStep(key, tail);
  for (uint64_t lane : lanes) v = DigestStep(v, lane);
  return FinishDigest(v);
}
#endif

uint64_t DigestKey() {
  try {
    std::random_device device;
    return (uint64_t(device()) << 32) ^ device();
  } catch (const std::exception&) {
    // Without a source of entropy the clock keys the digest.
    return uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) *
           kDigestMultiplier;
  }
}

// A keyed digest of `h` rows of `w` pixels, `stride` apart. Each word moves
// its lane through a bijection, so a single changed word always changes the
// digest; the key, drawn once per process, keeps pictures from being chosen
// to collide. Reading each source once costs half of comparing it with its
// copy.
uint64_t RowsDigest(const uint16_t* source, size_t stride, size_t w, size_t h) {
  static const uint64_t key = DigestKey();
#if defined(__x86_64__) && defined(__GNUC__)
  if (UseWidePixelCopy()) return RowsDigestWide(source, stride, w, h, key);
#endif
  uint64_t a = key, b = ~key, c = key * kDigestMultiplier, d = std::rotl(key, 17);
  const size_t n = w * sizeof(uint16_t);
  for (size_t row = 0; row < h; ++row) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(source + row * stride);
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
      uint64_t q[4];
      std::memcpy(q, bytes + i, sizeof q);
      a = DigestStep(a, q[0]);
      b = DigestStep(b, q[1]);
      c = DigestStep(c, q[2]);
      d = DigestStep(d, q[3]);
    }
    a = DigestRowEnd(a, bytes, i, n);
  }
  return FinishDigest(DigestStep(DigestStep(DigestStep(DigestStep(key, a), b), c), d));
}

// The next kept step, when it is a blit through `op` onto `r` with the same
// drawing state; null otherwise.
const ScreenState::DrawStep* NextBlitStep(SpanOp op, const GumpRect& r) {
  if (g.matchedSteps >= g.steps.size() || BlitTargetOnScreen()) return nullptr;
  const ScreenState::DrawStep& s = g.steps[g.matchedSteps];
  if (s.op != op || s.shift != g.shift || s.rect != r || s.hue != CurrentHueIndex ||
      s.blendTable != CurrentEffectBlendTable)
    return nullptr;
  uint16_t colours[32];
  CurrentHueColours(colours);
  if (std::memcmp(colours, s.hueColours, sizeof colours) != 0) return nullptr;
  return &s;
}

// Whether the next kept step is this blit of the source's `r` (placed with
// `source` at its top-left pixel) through `op` with the same drawing state.
bool NextStepIsBlit(SpanOp op, const uint16_t* source, int32_t stride, const GumpRect& r) {
  const ScreenState::DrawStep* s = NextBlitStep(op, r);
  return s && RowsDigest(source, size_t(stride), size_t(r.right - r.left),
                         size_t(r.bottom - r.top)) == s->digest;
}

// The pixels the kept steps may hold: a frame drawing more than this is
// drawn every time.
size_t MaxStepPixels() { return size_t(std::max<int64_t>(RingSize(), 0)) * 4; }

void KeepBlitStep(SpanOp op, const uint16_t* source, int32_t stride, const GumpRect& r) {
  if (!g.stepsComplete) return;
  const size_t w = size_t(r.right - r.left), h = size_t(r.bottom - r.top);
  // The stipple changes its own state with every span: drawn again it
  // would not draw the same.
  if (op == &SpanStipple || g.stepPixels.size() + w * h > MaxStepPixels()) {
    g.stepsComplete = false;
    return;
  }
  ScreenState::DrawStep s{op, g.shift, r, CurrentHueIndex, CurrentEffectBlendTable, {},
                          g.stepPixels.size(), 0};
  CurrentHueColours(s.hueColours);
  g.stepPixels.resize(s.at + w * h);
  for (size_t row = 0; row < h; ++row)
    std::memcpy(&g.stepPixels[s.at + row * w], source + row * size_t(stride), w * sizeof(uint16_t));
  s.digest = RowsDigest(&g.stepPixels[s.at], w, w, h);
  g.steps.push_back(s);
}

void KeepSaveStep(const GumpRect& r) {
  if (!g.stepsComplete) return;
  g.steps.push_back(
      ScreenState::DrawStep{nullptr, g.shift, r, 0, nullptr, {}, g.stepPixels.size(), 0});
}

// After a presentation: the put-back is left undone when this frame's steps
// can all be repeated, and done otherwise.
void EndFrame(bool writtenInFrame) {
  // A write while the frame was drawn is partly undone by the put-back; the
  // frame on the screen is not the one its steps make.
  const bool keep = g.reuseFrames && g.stepsComplete && !writtenInFrame &&
                    !g.overflowThisFrame && !BlitTargetOnScreen() && !g.pieces.empty();
  if (keep) {
    g.composedKept = true;
    g.keptDrewOutsidePieces = g.drewOutsidePieces;
  } else {
    DrawKeptStepsAgain();
    PutPiecesBack(g.pieces);
    g.steps.clear();
    g.stepPixels.clear();
  }
  g.matchedSteps = 0;
  g.stepsComplete = true;
  g.drewOutsidePieces = false;
  // The save-under now holds what the screen holds, or will once the
  // put-back is done, over every piece.
  g.kept.swap(g.pieces);
  g.keptHolds = !g.kept.empty();
  g.inFrame = false;
  g.writeCount = 0;
  g.pieces.clear();
  g.overflowed = g.overflowThisFrame;
  g.overflowThisFrame = false;
}

void RedrawPiece(const GumpRect& r, int64_t shift) {
  const bool wasDrawing = g.drawing;
  const GumpRect oldPiece = g.piece;
  const int64_t oldShift = g.shift;
  g.drawing = true;
  g.inFrame = true;
  g.piece = r;
  g.shift = shift;
  CGump* tip = ShowTooltipIfDue();
  for (CGump* gump = g_TopLevelTail; gump;) {
    if (!IsValidObject(gump)) break;
    CGump* before = gump->prev;
    gump->SaveBackground(r);
    gump = before;
  }
  for (CGump* gump = g_TopLevelTail; gump;) {
    if (!IsValidObject(gump)) break;
    CGump* before = gump->prev;
    gump->Draw(r);
    gump = before;
  }
  if (tip && IsValidObject(tip)) delete tip;
  g.drawing = wasDrawing;
  g.piece = oldPiece;
  g.shift = oldShift;
}
}  // namespace

void RegisterMenuBarCreator(CGump* (*creator)()) { g.menuBarCreator = creator; }

void SetBeforePresentHandler(void (*handler)()) { g_BeforePresentHandler = handler; }

void SetFullViewRedrawHandler(void (*handler)()) { g_FullViewRedrawHandler = handler; }

void RequestWorldViewRedraw() {
  if (g_FullViewRedrawHandler) g_FullViewRedrawHandler();
}

void LeaveFullScreen() {
  if (!FullScreenFlag) return;
  ToggleFullScreen();
  ViewportOffset = ViewportOffsetT{};
  RequestWorldViewRedraw();
}

void SetFullScreen(bool fullScreen) {
  if (fullScreen == FullScreenFlag) return;
  ToggleFullScreen();
  ViewportOffset = ViewportOffsetT{};
  RequestWorldViewRedraw();
}

void InitScreen() {
  g.pieces.clear();
  ForgetKeptPieces();
  g.pieces.reserve(1024);
  g.tipGump.Reset();
  g.tipText = CWideString();
  g.tipShown = false;
  EnsureBackBuffer();
}

void ShutdownScreen() {
  if (!g.screenshotPath.empty() && !g.shown.Frame().empty()) WriteLastFrameScreenshot(g.screenshotPath);
  if (CGump* bar = g.menuBar.Get()) delete bar;
  g.menuBar.Reset();
  DeleteBackBuffer();
  g.saveUnder.clear();
  g.saveUnder.shrink_to_fit();
  g.pieces.clear();
  ForgetKeptPieces();
}

int32_t ScreenBufferWidth() { return g.width; }
int32_t ScreenBufferHeight() { return g.height; }
uint16_t* ScreenBufferPixels() {
  // Whoever takes the pixels may write anywhere in them.
  ForgetKeptPieces();
  return g.pixels.empty() ? nullptr : g.pixels.data();
}

uint16_t* ScreenBufferPixelsForRows(int64_t first, int32_t width, int32_t height) {
  if (g.pixels.empty()) return nullptr;
  // A write beside the kept frame's pieces changes nothing it drew.
  if (g.composedKept && (g.keptDrewOutsidePieces || WriteMeetsKeptPieces(first, width, height)))
    DrawKeptStepsAgain();
  if (!WriteInsideBuffer(first, width, height)) {
    ForgetKeptPieces();
  } else {
    ForEachPhysicalRect(first, width, height, [](const GumpRect& r) { NoteWrite(r); });
  }
  return g.pixels.data();
}

uint16_t* ScreenBufferPixelsPutBack() { return g.pixels.empty() ? nullptr : g.pixels.data(); }

int64_t ScreenPixelIndex(int32_t x, int32_t y) {
  const int64_t n = RingSize();
  if (n == 0) return 0;
  return (RingBase() + int64_t(y) * g.width + x) % n;
}

void EnsureBackBuffer() {
  int32_t w = std::max({GetClientWidth(), GetScreenWidth(), 1});
  int32_t h = std::max({GetClientHeight(), GetScreenHeight(), 1});
  w = std::min(w, 8192);
  h = std::min(h, 8192);
  if (w != g.width || h != g.height || g.pixels.empty()) {
    DropKeptSteps();
    g.width = w;
    g.height = h;
    g.pixels.assign(size_t(w) * h, 0);
    g.pieces.clear();
    ForgetKeptPieces();
  }
  RequestWorldViewRedraw();
}

void DeleteBackBuffer() {
  DropKeptSteps();
  ForgetKeptPieces();
  g.pixels.clear();
  g.pixels.shrink_to_fit();
  g.pieces.clear();
  g.width = g.height = 0;
}

void RebuildBackBufferDC() {
  EnsureBackBuffer();
  const ViewportOffsetT before = ViewportOffset;
  // The game area stays inside the screen: a corner past the right or
  // bottom edge moves back by the excess, a negative one to 0.
  ViewportOffset.x = std::min(ViewportOffset.x, g.width - GetScreenWidth());
  ViewportOffset.y = std::min(ViewportOffset.y, g.height - GetScreenHeight());
  ViewportOffset.x = std::max(ViewportOffset.x, 0);
  ViewportOffset.y = std::max(ViewportOffset.y, 0);
  if (before.x != ViewportOffset.x || before.y != ViewportOffset.y) RequestWorldViewRedraw();
}

void ClearBackBuffer() {
  ForgetKeptPieces();
  std::fill(g.pixels.begin(), g.pixels.end(), uint16_t(0));
}

void ClearGameArea() {
  const int64_t n = RingSize();
  if (n == 0) return;
  const int32_t rows = std::min(GetScreenHeight(), g.height);
  const int32_t cols = std::min(GetScreenWidth(), g.width);
  ForgetKeptPieces();
  int64_t start = ((ViewRingOffset % n) + n) % n;
  for (int32_t row = 0; row < rows; ++row) {
    for (int32_t i = 0; i < cols; ++i) g.pixels[size_t((start + i) % n)] = 0;
    start = (start + g.width) % n;
  }
}

void ChooseFullScreenMode(bool inWorld, int32_t& width, int32_t& height) {
  width = 640;
  height = 480;
  if (!inWorld) return;
  const char* res = GetStringOption(u"FullScreenRes");
  int w = 0, h = 0;
  if (!res || std::sscanf(res, "%dx%d", &w, &h) != 2) return;
  if (w <= 0 || h <= 0 || w > kMaxClientSide || h > kMaxClientSide) return;
  int desktopW = 0, desktopH = 0;
  platform::GetDisplay().DesktopSize(desktopW, desktopH);
  if (desktopW > 0 && desktopH > 0 && (w > desktopW || h > desktopH)) return;
  width = w;
  height = h;
}

bool FullScreenModeSize(int32_t& width, int32_t& height) {
  width = g.modeWidth;
  height = g.modeHeight;
  return FullScreenFlag && width > 0 && height > 0;
}

void CreatePrimarySurface() {
  ChooseFullScreenMode(InWorldFlag, g.modeWidth, g.modeHeight);
  platform::GetDisplay().SetVSync(GetBoolOption(u"PageFlip$"));
  FullScreenFlag = true;
  g_ClientWidth = g.modeWidth;
  g_ClientHeight = g.modeHeight;
  ViewportOffset = ViewportOffsetT{};
  RebuildBackBufferDC();
}

void ReleaseDirectDraw() {
  FullScreenFlag = false;
  g.modeWidth = g.modeHeight = 0;
  platform::GetDisplay().SetVSync(false);
}

namespace {
using ArtSource = ScreenState::DrawStep::ArtSource;

// What the frame notes of every blit onto `r`, drawn or matched.
void NoteBlit(const GumpRect& r) {
  EnsureRowTables();
  for (int32_t row = r.top; row < r.bottom; ++row) Widen(g.drawn[size_t(row)], r.left, r.right);
  if (!g.drewOutsidePieces && !InsideAPiece(r)) g.drewOutsidePieces = true;
}

// `art`, when given, names the art the source was decoded from: the kept
// step then knows its pixels by it.
void Blit(SpanOp op, const uint16_t* source, int32_t stride, int32_t width, int32_t height,
          int32_t x, int32_t y, const GumpRect& clip, const ArtSource* art) {
  if (!g.drawing || !source || width <= 0 || height <= 0 || stride < width) return;
  GumpRect r = Intersect(GumpRect{x, y, x + width, y + height}, clip);
  r = Intersect(r, g.piece);
  r = Intersect(r, GumpRect{0, 0, g.width, g.height});
  if (Empty(r)) return;
  NoteBlit(r);
  const uint16_t* from = source + size_t(r.top - y) * size_t(stride) + size_t(r.left - x);
  if (g.composedKept) {
    if (NextStepIsBlit(op, from, stride, r)) {
      if (art) g.steps[g.matchedSteps].art = *art;
      ++g.matchedSteps;
      return;
    }
    DrawKeptStepsAgain();
  }
  for (int32_t row = r.top; row < r.bottom; ++row) {
    const int64_t at = g.shift + int64_t(row) * g.width + r.left;
    op(&g.pixels[size_t(at)], from + size_t(row - r.top) * size_t(stride), r.right - r.left);
  }
  const size_t steps = g.steps.size();
  KeepBlitStep(op, from, stride, r);
  if (art && g.steps.size() == steps + 1) g.steps.back().art = *art;
}
}  // namespace

void BlitToScreen(SpanOp op, const uint16_t* source, int32_t stride, int32_t width,
                  int32_t height, int32_t x, int32_t y, const GumpRect& clip) {
  Blit(op, source, stride, width, height, x, y, clip, nullptr);
}

void DrawGumpToScreen(SpanOp op, int32_t artId, int32_t x, int32_t y, const GumpRect& clip) {
  if (!g.drawing) return;
  const std::optional<GumpArt> art = FindGumpArt(artId);
  if (!art) return;
  GumpRect r = Intersect(GumpRect{x, y, x + art->width, y + art->height}, clip);
  r = Intersect(Intersect(r, g.piece), GumpRect{0, 0, g.width, g.height});
  if (Empty(r)) return;
  const ArtSource source{art->record.data(), art->record.size(), DataFileGeneration(),
                         x - r.left, y - r.top, IsUse565()};
  // A kept frame that drew this art here already holds it: neither decoded
  // nor read again.
  if (g.composedKept) {
    if (const ScreenState::DrawStep* s = NextBlitStep(op, r); s && s->art == source) {
      NoteBlit(r);
      ++g.matchedSteps;
      return;
    }
  }
  // Only the visible part is decoded, colour 0 staying transparent, and
  // then blitted through the operation like any image.
  GumpImage part(uint16_t(r.right - r.left), uint16_t(r.bottom - r.top));
  DrawGumpArtClipped(SpanCopy, *art, GumpRect{0, 0, part.width, part.height}, x - r.left,
                     y - r.top, part.pixels.data(), part.width, part.height);
  Blit(op, part.pixels.data(), part.width, part.width, part.height, r.left, r.top, r, &source);
}

bool SaveScreenUnder(const GumpRect& area, const GumpRect& clip) {
  if (!g.drawing) return false;
  GumpRect r = Intersect(Intersect(area, GumpRect{0, 0, g.width, g.height}), clip);
  r = Intersect(r, g.piece);
  if (Empty(r)) return false;
  // A rectangle inside one saved earlier in this redraw needs no copy of
  // its own: the pieces go back last first, so the earlier piece puts back
  // what lay there before either. Only the first and the last pieces are
  // looked at, which holds the common case (a screen-sized background at
  // the back) at a bounded cost per gump.
  if (InsideAPiece(r)) return true;
  if (g.composedKept) {
    const ScreenState::DrawStep* next =
        g.matchedSteps < g.steps.size() ? &g.steps[g.matchedSteps] : nullptr;
    const bool same = next && !next->op && next->shift == g.shift && next->rect == r &&
                      g.pieces.size() < size_t(kMaxSaveUnderPieces) &&
                      SaveUnderStillHolds(r, g.shift);
    if (same) {
      ++g.matchedSteps;
      g.pieces.push_back(SavedPiece{g.shift, r});
      return true;
    }
    DrawKeptStepsAgain();
  }
  if (g.pieces.size() >= size_t(kMaxSaveUnderPieces)) {
    // A piece that is not recorded would stay on the screen: the world
    // view is asked to draw itself anew instead.
    g.stepsComplete = false;
    if (!g.overflowThisFrame) RequestWorldViewRedraw();
    g.overflowThisFrame = true;
    return false;
  }
  g.pieces.push_back(SavedPiece{g.shift, r});
  KeepSaveStep(r);
  if (SaveUnderStillHolds(r, g.shift)) return true;
  g.copiedPixels += int64_t(r.right - r.left) * (r.bottom - r.top);
  for (int32_t row = r.top; row < r.bottom; ++row) {
    const int64_t at = g.shift + int64_t(row) * g.width + r.left;
    std::memcpy(&g.saveUnder[size_t(at)], &g.pixels[size_t(at)],
                size_t(r.right - r.left) * sizeof(uint16_t));
  }
  return true;
}

int32_t SaveUnderPieceCount() { return int32_t(g.pieces.size()); }
int64_t SaveUnderCopiedPixels() { return g.copiedPixels; }
int64_t PresentComparedPixels() { return g.comparedPixels; }
int64_t ReusedFrameCount() { return g.reusedFrames; }
void SetReuseUnchangedFrames(bool reuse) {
  if (!reuse) DrawKeptStepsAgain();
  g.reuseFrames = reuse;
}
bool SaveUnderOverflowed() { return g.overflowed; }

void RedrawScreenRect(const ScreenRect& in, int present) {
  UpdateMenuBar();
  GumpRect rect{std::max(in.left, 0), std::max(in.top, 0), std::min(in.right, g.width),
                std::min(in.bottom, g.height)};
  if (!Empty(rect) && !g.pixels.empty()) {
    const int64_t n = RingSize();
    const int64_t d = RingBase();
    const int64_t wrap = n - d;
    const int64_t s = int64_t(rect.top) * g.width + rect.left;
    const int64_t e = int64_t(rect.bottom - 1) * g.width + rect.right - 1;
    if ((s < wrap) != (e < wrap)) {
      const int32_t c = int32_t(wrap % g.width), r = int32_t(wrap / g.width);
      std::vector<ScreenRect> parts;
      const int32_t L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
      if (c <= L) {
        parts = {{L, T, R, r}, {L, r, R, B}};
      } else if (c >= R) {
        parts = {{L, T, R, r + 1}, {L, r + 1, R, B}};
      } else {
        parts = {{L, T, c, r + 1}, {c, T, R, r}, {c, r, R, B}, {L, r + 1, c, B}};
      }
      for (size_t i = 0; i < parts.size(); ++i)
        RedrawScreenRect(parts[i], i + 1 == parts.size() ? present : 0);
      return;
    }
    g.tipShown = false;
    // The save-under buffer follows the screen's size; it is made on the
    // first redraw so that resizing the window stays cheap.
    if (g.saveUnder.size() < size_t(n)) {
      ForgetKeptPieces();
      g.saveUnder.assign(size_t(n), 0);
    }
    RedrawPiece(rect, s >= wrap ? d - n : d);
  }
  if (present) {
    SettleKeptFrame();
    if (g_BeforePresentHandler) g_BeforePresentHandler();
    const bool written = g.writtenInFrame;
    PresentFrame();
    EndFrame(written);
  }
}

namespace {
// The pixel layout the screen buffer is drawn in.
platform::PixelLayout CurrentLayout() {
  return IsUse565() ? platform::PixelLayout::Rgb565 : platform::PixelLayout::Rgb555;
}

// The screen's rows in screen order: row y starts at physical d + y * W,
// taken modulo the ring's size.
struct RingRows {
  const uint16_t* pixels;
  size_t size, base, width;
  uint16_t* scratch;  // width pixels
};
const uint16_t* RingRow(void* context, int y) {
  const RingRows& r = *static_cast<const RingRows*>(context);
  const size_t at = (r.base + size_t(y) * r.width) % r.size;
  if (at + r.width <= r.size) return r.pixels + at;
  // A row that crosses the end of the ring continues at its start.
  const size_t first = r.size - at;
  std::memcpy(r.scratch, r.pixels + at, first * sizeof(uint16_t));
  std::memcpy(r.scratch + first, r.pixels, (r.width - first) * sizeof(uint16_t));
  return r.scratch;
}
}  // namespace

void PresentFrame() {
  std::lock_guard<std::recursive_mutex> guard(RenderLock);
  SettleKeptFrame();
  const bool reused = g.composedKept;
  if (reused) ++g.reusedFrames;
  CompositeCursor();
  if (g.pixels.empty()) {
    RestoreUnderCursor();
    return;
  }
  // The frame is compared with the one the display was last given, row by
  // row along the ring, and only what changed is copied and handed on: the
  // display then needs no comparison of its own. A frame equal to it, as
  // most are while the player waits, costs that one comparison.
  const platform::PixelLayout layout = CurrentLayout();
  const bool held = g.shown.Holds(g.width, g.height, layout);
  g.rowScratch.resize(size_t(g.width));
  RingRows rows{g.pixels.data(), g.pixels.size(), size_t(RingBase()), size_t(g.width),
                g.rowScratch.data()};
  const GumpRect cursor = ComposedCursorRect();
  EnsureRowTables();
  const int64_t base = RingBase();
  if (BlitTargetOnScreen()) g.untracked = true;
  std::span<const platform::FrameRect> changed;
  if (held && !g.untracked && base == g.presentedBase) {
    // Only what can have changed is compared.
    const auto rowsOf = [&](const GumpRect& c, int32_t y) {
      if (y >= c.top && y < c.bottom) Widen(g.compare[size_t(y)], c.left, c.right);
    };
    for (int32_t y = 0; y < g.height; ++y) {
      ScreenState::RowSpan& s = g.compare[size_t(y)];
      // A frame shown again unchanged differs at most where the cursor is.
      s = reused ? ScreenState::RowSpan{} : g.drawn[size_t(y)];
      if (!reused) Widen(s, g.drawnBefore[size_t(y)].from, g.drawnBefore[size_t(y)].to);
      Widen(s, g.written[size_t(y)].from, g.written[size_t(y)].to);
      rowsOf(cursor, y);
      rowsOf(g.cursorBefore, y);
      if (s.from < s.to) g.comparedPixels += s.to - s.from;
    }
    changed = g.shown.TakeRowSpans(&RingRow, &rows, g.width, g.height, layout, g.compare);
  } else {
    changed = g.shown.TakeRows(&RingRow, &rows, g.width, g.height, layout);
    g.comparedPixels += int64_t(g.width) * g.height;
  }
  g.drawnBefore.swap(g.drawn);
  std::fill(g.drawn.begin(), g.drawn.end(), ScreenState::RowSpan{});
  std::fill(g.written.begin(), g.written.end(), ScreenState::RowSpan{});
  g.untracked = g.writtenInFrame;
  g.writtenInFrame = false;
  g.presentedBase = base;
  g.cursorBefore = cursor;
  if (g.shown.Width() == g.width && g.shown.Height() == g.height) {
    platform::Display& display = platform::GetDisplay();
    const uint16_t* frame = g.shown.Frame().data();
    if (changed.empty()) {
      display.PresentSame(frame, g.width, g.height, g.width, layout);
    } else if (held) {
      display.PresentChanged(frame, g.width, g.height, g.width, layout, changed);
    } else {
      display.Present(frame, g.width, g.height, g.width, layout);
    }
  }
  RestoreUnderCursor();
  if (!g.screenshotPath.empty() && !g.screenshotWritten) {
    g.screenshotWritten = WriteLastFrameScreenshot(g.screenshotPath);
  }
}

uint16_t* KeptFramePixels(int32_t& width, int32_t& height) {
  // Whoever draws into the kept frame makes it differ from the screen.
  g.untracked = true;
  width = g.shown.Width();
  height = g.shown.Height();
  if (g.shown.Frame().size() < size_t(width) * size_t(height) || width <= 0 || height <= 0) {
    width = height = 0;
    return nullptr;
  }
  return g.shown.FrameData();
}

void PresentKeptFrame() {
  std::lock_guard<std::recursive_mutex> guard(RenderLock);
  if (g.shown.Frame().empty() || g.shown.Width() <= 0) return;
  platform::GetDisplay().Present(g.shown.Frame().data(), g.shown.Width(), g.shown.Height(),
                                 g.shown.Width(), CurrentLayout());
}

bool WriteLastFrameScreenshot(const std::string& path) {
  if (g.shown.Frame().empty()) return false;
  return platform::WriteFramePng(path, g.shown.Frame().data(), g.shown.Width(), g.shown.Height(),
                                 g.shown.Width(), CurrentLayout());
}

void SetScreenshotPath(const std::string& path) {
  g.screenshotPath = path;
  g.screenshotWritten = false;
}

bool LastTooltipPosition(int32_t& x, int32_t& y) {
  x = g.tipX;
  y = g.tipY;
  return g.tipShown;
}

bool LookupGumpText(int32_t number, CWideString& text) {
  if (number < 0) return false;
  struct Row {
    int32_t base;
    const char* table;
  };
  static const Row kRows[] = {{5400, "gt_5400"}, {5000, "gt_5000"}, {4000, "gt_4000"},
                              {2400, "gt_2400"}, {2310, "gt_2310"}, {2000, "gt_2000"},
                              {1010, "gt_1010"}, {0, "gt_0000"},    {100000, "tooltips"}};
  for (const Row& row : kRows) {
    if (number < row.base) continue;
    CStringTable* table = GetStringTable(row.table, GetLanguageCode(), nullptr, false, false, false);
    if (!table) continue;
    const int32_t index = number - row.base;
    if (index >= table->GetCount()) continue;
    if (const CWideString* entry = table->FindEntry(uint32_t(index))) {
      text = *entry;
      return true;
    }
  }
  if (number >= 500000) {
    CWideString message;
    GetClilocString(message, number, 0, 1);
    if (!message.IsEmpty()) {
      text = message;
      return true;
    }
  }
  return false;
}
