// The journal window and the journal-view operations that every window
// showing the journal shares.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "ui/controls.h"
#include "ui/gump.h"
#include "windows/paged_window.h"
#include "view/journal.h"

class CButtonGump;
class CThumbGump;

// The fields of a window that shows the journal: the view rectangle
// (inclusive, in the window's image), the first shown entry (the base's
// `firstShown`, 0 the oldest) and the pixel rows of it above the view.
class JournalViewState : public JournalView {
 public:
  int32_t viewLeft = 0, viewTop = 0, viewRight = 0, viewBottom = 0;
  int32_t hiddenPixels = 0;
  int32_t WrapWidth() const { return viewRight - viewLeft + 1; }
};

// The height of an entry at a wrap width: UTF-16 entries in the current
// Unicode font, 8-bit ones in ASCII font 9 with a 2-space indent. Kept per
// entry for its width and font until `ForgetJournalEntryHeights`.
int32_t JournalEntryHeight(const JournalEntry& entry, int32_t wrapWidth);
// Drops every kept height (after a font change).
void ForgetJournalEntryHeights();
// The journal's entries, oldest first.
std::vector<const JournalEntry*> JournalEntryList();

// Places the view so that the newest entries fill it.
void ScrollJournalViewToEnd(JournalViewState& view);
// Draws the visible entries into `image` from the first shown one on, over
// what is there.
void DrawJournalViewEntries(const JournalViewState& view, GumpImage& image);
// Clears the window's image to transparent and draws the visible entries.
void DrawJournalViewLines(CGump& window, JournalViewState& view);
// The thumb's place for the view: the heights above the first shown entry
// plus its hidden rows, out of all the heights.
void PlaceJournalThumb(CThumbGump& thumb, const JournalViewState& view);
// The view for a thumb at `position` of `range`: 1 or less the oldest entry,
// `range` the newest with only its last row; a range of 0 leaves the view.
void SetJournalViewFromThumb(JournalViewState& view, int32_t position, int32_t range);
// A press at `y` in the scroll column pages 10 entries towards the thumb's
// side of it and stops the thumb at the press point (8 rows up). False, with
// nothing changed, for an empty journal.
bool PageJournalView(JournalViewState& view, CThumbGump& thumb, int32_t y);

class CJournalGump : public CPagedWindowGump, public JournalTextView, public JournalViewState {
 public:
  CJournalGump(int32_t x, int32_t y);
  ~CJournalGump() override;

  CThumbGump* thumb = nullptr;
  CButtonGump* endButton = nullptr;

  // Set while the player holds the view where it is.
  bool Pinned() const;
  void SetPinned(bool pinned);
  // Draws the frame and the visible lines into the window image.
  void Redraw();
  void ScrollUp();
  void ScrollDown();
  // The end button's action: back to the newest lines unless pinned.
  void EndButtonChanged();
  void PlaceThumb();
  // Derives the first entry from a thumb position of a range.
  void SetFromThumb(int32_t position, int32_t range);
  // One step of paging on the track at a window point.
  void PageAt(int32_t x, int32_t y) override;

  // JournalTextView
  int32_t TextLeft() const override { return viewLeft; }
  int32_t TextRight() const override { return viewRight; }
  int32_t EntryCount() const override;
  std::string_view EntryText(int32_t index) const override;
  int32_t EntryHeight(int32_t index) const override;
  int32_t FirstShownEntry() const override { return firstShown; }
  int32_t ScrollOffset() const override { return hiddenPixels; }
  // JournalView
  void OnJournalChanged() override;

  void HandleMouseWheel(int32_t x, int32_t y, int32_t notches) override;
  void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;
  void Resize(int32_t width, int32_t height, int32_t mode) override;
  bool IsJournalGump() const override { return true; }

 private:
  void SetViewRect();
  std::vector<uint16_t> scratch_;
};

// Registers the journal window as the gump factory's row for art 7.
void RegisterJournalWindowCreator();
