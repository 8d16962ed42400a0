/*
 * Turns the drag of a thumb into a slider value and keeps the values of a group of sliders at a
 * fixed sum. A captured mouse move shifts the thumb and tells its slider, which maps the position
 * to a value and passes its id to the group. The group changes the other sliders, places the
 * thumbs again and then informs its own listener. The slider's value is the shared state: thumb
 * positions are derived from it after each rebalance. The group keeps plain pointers to its
 * sliders, so they must outlive its use of them.
 */
#include "frontend/sliders.h"

#include <algorithm>

#include "ui/controls.h"
#include "ui/draw.h"
#include "view/cursor.h"

namespace {
// If the bounds are crossed, the lower one wins.
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::max(lo, std::min(v, hi)); }
}  // namespace

// ---- the thumb ----------------------------------------------------------------------------

CSliderThumbGump::CSliderThumbGump(CSliderGump* owner)
    : CGump(0, 0, 0, nullptr, 1, CappedGumpArtWidth(216), CappedGumpArtHeight(216)),
      ownerSlider(owner) {
  debugName = "slidergump";
  rowStride = width;
  if (GumpImage* image = SetFrameImage(0, width, height))
    DrawGump(SpanCopyTransparent, 216, 0, 0, image->pixels.data(), image->width, image->height);
}

CSliderThumbGump::~CSliderThumbGump() = default;

void CSliderThumbGump::Draw(const GumpRect& rect) { DrawControlImage(*this, rect); }

bool CSliderThumbGump::HitTest(int32_t x, int32_t y) { return visible && CGump::HitTest(x, y); }

void CSliderThumbGump::HandleLeftButtonDown(int32_t x, int32_t) {
  dragging = 1;
  // Remembers where inside the thumb it was gripped, so that the grip point stays under the
  // pointer during the drag.
  pressX = x;
  SetCapturedGump(this);
}

void CSliderThumbGump::HandleLeftButtonUp(int32_t, int32_t) {
  dragging = 0;
  SetCapturedGump(nullptr);
  if (GumpImage* image = SetFrameImage(0, width, height))
    DrawGump(SpanCopyTransparent, 216, 0, 0, image->pixels.data(), image->width, image->height);
}

void CSliderThumbGump::HandleCapturedMouseMove(int32_t mx, int32_t) {
  if (!dragging || !ownerSlider) return;
  const int32_t limit = std::max(0, ownerSlider->width - width);
  // The pointer is relative to the thumb, so adding x gives slider coordinates. With x 20, a grip
  // at 5 and the pointer at 12, the thumb moves to 27.
  const int32_t newX = Clamp(mx + x - pressX, 0, limit);
  y = Clamp(y, 0, std::max(0, ownerSlider->height));
  // Without a change of position there is no notification, so the group is not rebalanced for
  // nothing.
  if (newX == x) return;
  x = newX;
  ownerSlider->thumbListener.Notify(newX);
}

// ---- the slider ---------------------------------------------------------------------------

CSliderGump::CSliderGump()
    : CGump(0, 0, 0, nullptr, 1,
            CappedGumpArtWidth(213) + 3 * CappedGumpArtWidth(214) + CappedGumpArtWidth(215),
            CappedGumpArtHeight(214)) {
  debugName = "slidergump";
  rowStride = width;
  thumbWidth = CappedGumpArtWidth(216);
  if (GumpImage* image = SetFrameImage(0, width, height)) {
    int32_t at = 0;
    const int32_t arts[5] = {213, 214, 214, 214, 215};
    for (int32_t art : arts) {
      DrawGump(SpanCopyTransparent, art, at, 0, image->pixels.data(), image->width, image->height);
      at += CappedGumpArtWidth(art);
    }
  }
  thumb = new CSliderThumbGump(this);
  thumb->Link(this);
}

CSliderGump::~CSliderGump() = default;

// Only stores the value: the thumb is not moved and the group is not told. Call PlaceThumb to show
// it.
void CSliderGump::SetValue(int32_t v) { value = Clamp(v, minimum, std::max(minimum, maximum)); }

void CSliderGump::PlaceThumb() {
  if (!thumb || !IsValidObject(thumb)) return;
  // A zero maximum leaves the thumb at the start rather than dividing by it.
  thumb->x = maximum != 0 ? (kTrack - thumbWidth) * value / maximum : 0;
}

void CSliderGump::ThumbListener::Notify(int32_t x) {
  CSliderGump& s = *slider;
  const int32_t divisor = kTrack - s.thumbWidth;
  // A thumb as wide as the track has no travel: the value stays at the minimum.
  const int32_t v = divisor != 0 ? s.minimum + (s.maximum - s.minimum) * x / divisor : s.minimum;
  // The bar can be wider than the track, so the position may map past the maximum. With a thumb 16
  // wide and a range of 0 to 100, x 40 gives 100 * 40 / 80 = 50, while x 90 gives 112 and is cut
  // to 100.
  s.value = Clamp(v, s.minimum, std::max(s.minimum, s.maximum));
  if (s.group) s.group->Notify(s.id);
}

void CSliderGump::Draw(const GumpRect& rect) {
  if (visible) DrawSimple(rect);
}

bool CSliderGump::HitTest(int32_t x, int32_t y) { return visible && CGump::HitTest(x, y); }

void CSliderGump::HandleLeftButtonDown(int32_t, int32_t) { SetCapturedGump(nullptr); }
void CSliderGump::HandleLeftButtonUp(int32_t, int32_t) { SetCapturedGump(nullptr); }

// ---- the group ----------------------------------------------------------------------------

CSliderGroup::CSliderGroup(int32_t sum_, int32_t notifyId_, CSliderListener* listener_)
    : sum(sum_), fillTotal(sum_), notifyId(notifyId_), listener(listener_) {}

void CSliderGroup::Add(CSliderGump* slider) {
  slider->group = this;
  sliders.push_back(slider);
}

// An id that matches no slider skips the rebalance, but the listener is still told. The listener
// runs before lastMovedId changes, so during its call that field still names the previous slider.
void CSliderGroup::Notify(int32_t sliderId) {
  CSliderGump* moved = nullptr;
  for (CSliderGump* s : sliders)
    if (s->id == sliderId) moved = s;
  if (moved) Rebalance(moved);
  if (listener) listener->Notify(notifyId);
  lastMovedId = sliderId;
}

// The moved slider keeps its value; only the others give way.
void CSliderGroup::Rebalance(CSliderGump* moved) {
  std::vector<CSliderGump*> others;
  for (CSliderGump* s : sliders)
    if (s != moved) others.push_back(s);
  auto total = [&] {
    int32_t t = 0;
    for (CSliderGump* s : sliders) t += s->value;
    return t;
  };
  if (others.size() == 2) {
    CSliderGump& a = *others[0];
    CSliderGump& b = *others[1];
    // The bounds of the first slider serve for both, so the two need the same range.
    const int32_t lo = a.minimum, hi = a.maximum;
    for (int pass = 0; pass < 2; ++pass) {
      // Positive when the values add up to too much, negative when to too little. The second pass
      // acts only if the first left a difference.
      const int32_t excess = total() - sum;
      if (excess == 0) continue;
      int32_t aShare = excess / 2;
      int32_t bShare = excess - aShare;
      // A share that would push one slider past a bound is cut, and the other takes the remainder.
      // With sum 100 and values 70 (moved), 5 and 45, the excess is 20; the first can give only 5,
      // so the second gives 15, leaving 70, 0 and 30.
      if (a.value - aShare < lo) {
        aShare = a.value - lo;
        bShare = excess - aShare;
      }
      if (b.value - bShare < lo) {
        bShare = b.value - lo;
        aShare = excess - bShare;
      }
      if (a.value - aShare > hi) {
        aShare = a.value - hi;
        bShare = excess - aShare;
      }
      if (b.value - bShare > hi) {
        bShare = b.value - hi;
        aShare = excess - bShare;
      }
      a.value = Clamp(a.value - aShare, lo, std::max(lo, hi));
      b.value = Clamp(b.value - bShare, lo, std::max(lo, hi));
      a.PlaceThumb();
      b.PlaceThumb();
    }
  }
  const int32_t shortfall = fillTotal - total();
  // A remaining shortfall goes whole to the first other slider with enough room; it is never
  // split.
  if (shortfall > 0)
    for (CSliderGump* s : others)
      if (s->maximum - s->value >= shortfall) {
        s->value += shortfall;
        break;
      }
  // This includes the moved slider, whose thumb snaps to the position that matches its
  // whole-number value.
  for (CSliderGump* s : sliders) s->PlaceThumb();
}
