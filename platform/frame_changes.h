// Which parts of a frame changed since the frame last shown: the backends
// keep the frame they showed and push only the rectangles that differ.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/display.h"

namespace platform {

class FrameChanges {
 public:
  // Rows are compared in bands of this many; a band's changes make one
  // rectangle, and touching rectangles of neighbouring bands merge.
  static constexpr int kBandRows = 16;

  // Compares `pixels` (pitch in pixels) with the frame kept from the last
  // call, keeps the new one, and returns the rectangles that differ, in
  // frame coordinates: none when nothing changed; the whole frame on the
  // first call, after Invalidate, and when the size or layout changes.
  // Bad dimensions give none and keep the old frame.
  std::span<const FrameRect> Take(const uint16_t* pixels, int width, int height, int pitch,
                                  PixelLayout layout);
  // The same for a frame whose rows do not lie at one pitch: `row(context,
  // y)` gives row y's `width` pixels (valid until the next call).
  using RowFn = const uint16_t* (*)(void* context, int y);
  std::span<const FrameRect> TakeRows(RowFn row, void* context, int width, int height,
                                      PixelLayout layout);
  // The same for a frame that the caller knows to equal the kept one
  // outside the columns [from, to) of each row (one span per row; an empty
  // span for a row that cannot have changed): only those are compared. A
  // frame not held, or spans not one per row, are compared whole.
  struct RowSpan {
    int from = 0, to = 0;
  };
  std::span<const FrameRect> TakeRowSpans(RowFn row, void* context, int width, int height,
                                          PixelLayout layout, std::span<const RowSpan> spans);
  // Takes a frame that the caller knows to differ from the kept one only
  // inside `changed` (as a Take on its side reported): only those
  // rectangles are copied, and they are returned. A frame of another size
  // or layout, or one presented to a lost picture, is taken whole as Take
  // would. Rectangles outside the frame are clipped to it.
  std::span<const FrameRect> TakeChanged(const uint16_t* pixels, int width, int height, int pitch,
                                         PixelLayout layout, std::span<const FrameRect> changed);
  // The next Take reports the whole frame (the shown picture was lost).
  void Invalidate() { valid_ = false; }
  // Whether a frame of this size and layout is kept and still shown, so
  // that presenting it again unchanged needs no comparison.
  bool Holds(int width, int height, PixelLayout layout) const {
    return valid_ && width == width_ && height == height_ && layout == layout_;
  }

  // The kept frame, tightly packed. A caller may draw into it, as long as
  // it then presents it whole (Present compares it again).
  const std::vector<uint16_t>& Frame() const { return frame_; }
  uint16_t* FrameData() { return frame_.data(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  PixelLayout Layout() const { return layout_; }

 private:
  // Compares the rows (within the spans, when there are any) with the kept
  // frame, keeps what changed and lists it in rects_.
  void CompareBands(RowFn row, void* context, int width, int height,
                    std::span<const RowSpan> spans);
  std::vector<uint16_t> frame_;
  std::vector<FrameRect> rects_;
  int width_ = 0, height_ = 0;
  PixelLayout layout_ = PixelLayout::Rgb565;
  bool valid_ = false;
};

}  // namespace platform
