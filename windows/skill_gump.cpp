/*
 * Runs the skills window, a scrolling list of skills sorted into named groups, together with the
 * small dialog that renames or deletes a group. The list is not stored: Rows() derives it from
 * g_SkillGroups, the window's expanded flags and the drag in progress, Render paints the part that
 * starts at TopRowIndex, and RowHit walks the same part to turn a point into a row. A press sets
 * clickState, and the later release, move or tick decides whether it was a click, a double click
 * or a drag. Group changes go into the shared g_SkillGroups table, followed by Rebuild for the
 * image and SaveSkillGroups for the file.
 */
#include "windows/skill_gump.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/clock.h"
#include "core/config.h"
#include "core/features.h"
#include "core/window_state.h"
#include "net/builders.h"
#include "net/connection.h"
#include "net/packets.h"
#include "windows/desktop_records.h"
#include "ui/ascii_font.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/frames.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "view/cursor.h"
#include "view/speech.h"
#include "ui/resize.h"
#include "windows/skill_icon.h"
#include "world/targeting.h"

GumpHandle g_SkillGump;

namespace {

constexpr int32_t kRowHeight = 17;
constexpr int32_t kFirstRowY = 76;
constexpr int32_t kDeleteKey = 0xE000 + 0x2E;
constexpr int32_t kPendingRecordTag = 4;

int32_t ArtW(int32_t art) { return GumpArtWidth(art); }
int32_t ArtH(int32_t art) { return GumpArtHeight(art); }

// The pixel size of a text and the distance from its top to its baseline.
struct TextBox {
  int32_t width = 0, height = 0, above = 0;
};
TextBox Measure(int32_t font, std::string_view text) {
  TextBox b;
  MeasureAsciiText(font, text, b.width, b.height, b.above);
  return b;
}
// Measures a fixed sample, so the baseline of a row does not depend on the letters of its own
// text.
int32_t Above(int32_t font) { return Measure(font, "Aq").above; }

// Skills 49 to 53 belong to newer server features.
bool SkillShown(int32_t skill) {
  // Each of these skills needs its server flag or direct server mode; all but 50 also need a
  // client feature bit. Rows and Render both ask here, so a hidden skill has no row and does not
  // make its group look filled.
  const CharacterListFlags& f = GetCharacterListFlags();
  const bool direct = IsDirectServerMode();
  switch (skill) {
    case 49:
    case 51: return HasClientFeature(0x10) && (f.bit5 || direct);
    case 50: return f.bit5 || direct;
    case 52:
    case 53: return HasClientFeature(0x40) && (f.bit7 || direct);
    default: return true;
  }
}

// An index outside the table counts as group 0. A stored -1 passes through and means that the
// skill is in no group.
int32_t GroupOf(int32_t skill) {
  return skill >= 0 && skill < kSkillCount ? g_SkillGroups.groupOf[skill] : 0;
}

// Values are kept as whole tenths: 487 gives "48.7" and 1000 gives "100.0".
std::string Tenths(int32_t tenths) {
  char text[24];
  std::snprintf(text, sizeof text, "%d.%d", tenths / 10, tenths % 10);
  return text;
}

// The static_cast rests on IsSkillGump, so a class that answers true there must derive from
// CSkillGump. A null, dead or foreign gump gives nullptr, which makes the button callbacks below
// do nothing.
CSkillGump* AsSkillGump(CGump* g) {
  return g && IsValidObject(g) && g->IsSkillGump() ? static_cast<CSkillGump*>(g) : nullptr;
}

// ---- button actions ----

void OnMinimize(CGump* w) {
  if (CSkillGump* s = AsSkillGump(w)) {
    s->EndGroupRename();
    s->Minimize();
  }
}
void OnScrollUp(CGump* w) {
  if (CSkillGump* s = AsSkillGump(w)) s->ScrollUp();
}
void OnScrollDown(CGump* w) {
  if (CSkillGump* s = AsSkillGump(w)) s->ScrollDown();
}
void OnNewGroup(CGump* w) {
  if (CSkillGump* s = AsSkillGump(w)) s->NewGroup();
}
// The rename ends first, since its field was placed for the present layout. The lower limit of 220
// handed over here is not the last word: Resize raises the height to at least 300.
void OnResizeButton(CGump* w) {
  CSkillGump* s = AsSkillGump(w);
  if (!s) return;
  s->EndGroupRename();
  auto* frame = new CResizeGump(s->x, s->y, s->width, s->height, s->width, 220, s->width,
                                GetScreenHeight() - s->y - 20, s, 0);
  frame->Link(nullptr);
}
void OnUseSkill(CGump* w) {
  CSkillGump* s = AsSkillGump(w);
  if (!s) return;
  s->EndGroupRename();
  // The row's use button carries its skill index in idValue, and the index is read back here from
  // the window's pressedButtonId.
  const int32_t skill = s->pressedButtonId;
  char text[32];
  std::snprintf(text, sizeof text, "%d %d", skill, 0);
  PacketBuffer packet;
  BuildTextCommand(packet, 0x24, text);
  SendToMainConnection(packet);
  g_LastSkillUsed = skill;
}

CButtonGump* AddButton(CGump* parent, int32_t x, int32_t y, int32_t kind, ButtonCallback callback,
                       int32_t art, int32_t pressedArt) {
  auto* b = new CButtonGump(x, y, 0, kind, 0, callback, art, pressedArt, 0);
  b->Link(parent, false);
  return b;
}

// Takes a skill out of group g: its skills go to group 0, later groups move
// down one place. True when any skill moved.
bool RemoveSkillGroup(int32_t g) {
  // With four groups and g = 2, skills of group 2 go to 0, those of group 3 become 2, and the name
  // in slot 3 moves to slot 2 before slot 3 is cleared. Skills at -1 match neither test and stay
  // ungrouped. Group 0 is refused because it takes in the skills of deleted groups. False can thus
  // mean a refused index or a group that was empty.
  SkillGroupTable& t = g_SkillGroups;
  if (g <= 0 || g >= t.count) return false;
  bool moved = false;
  for (int32_t& of : t.groupOf) {
    if (of == g) {
      of = 0;
      moved = true;
    } else if (of > g) {
      --of;
    }
  }
  // Names move in the same step as the groupOf numbers; the two must stay aligned, as a group is
  // known by its index alone. The last slot has no successor, so it is cleared separately.
  for (int32_t i = g; i + 1 < t.count; ++i) std::memcpy(t.names[i], t.names[i + 1], kSkillGroupNameBytes);
  std::memset(t.names[t.count - 1], 0, kSkillGroupNameBytes);
  --t.count;
  return moved;
}

}  // namespace

// ---- construction --------------------------------------------------------------------

CSkillGump::CSkillGump(int32_t x_, int32_t y_) : CGump(x_, y_, 0, nullptr, 2, 345, 300) {
  debugName = "skill gump";
  artId = -1;
  LoadSkillNames();
  // Art 8000 is optional. When it is present it replaces the default window art and sets the
  // width, which must be settled before Build places controls relative to it.
  if (ArtW(8000) > 0) {
    windowArt = 8000;
    width = ArtW(8000);
  }
  rowStride = width;
  minimizedWidth = ArtW(2105);
  minimizedHeight = ArtH(2105);
  DesktopPendingRecord record;
  const bool restored = TakeDesktopPendingRecord(kPendingRecordTag, record);
  if (restored) {
    // A saved height is applied before Build, because the lower controls are placed from the
    // bottom edge. Heights under 300 are raised to the same minimum that Resize keeps.
    x = normalX = minimizedX = record.x;
    y = normalY = minimizedY = record.y;
    height = std::max(record.height, int32_t(300));
  }
  // Build creates the thumb that PlaceThumb moves, so it comes first. Minimising waits until the
  // normal layout and both images exist.
  Build();
  Rebuild(-1);
  PlaceThumb();
  if (restored && record.minimized) Minimize();
}

CSkillGump::~CSkillGump() {
  // Commits an open rename by hand instead of through EndGroupRename, whose Rebuild would create
  // new row buttons in a window that is being destroyed. An empty text leaves the old name in
  // place.
  if (renaming) {
    renaming = 0;
    if (CGump* f = renameField.Get()) {
      auto* field = static_cast<CInputControlGump*>(f);
      if (selectedGroup >= 0 && selectedGroup < g_SkillGroups.count && !field->Text().empty())
        std::snprintf(g_SkillGroups.names[selectedGroup], kSkillGroupNameBytes, "%s",
                      field->Text().c_str());
      if (FocusedGump.Get() == f) FocusedGump.Reset();
    }
    SaveSkillGroups();
  }
  selectedGroup = -1;
  if (FocusedGump.Get() == this) FocusedGump.Reset();
  // Separate windows are of this class too, so the global handle is cleared only when it refers to
  // this very window.
  if (g_SkillGump.Get() == this) g_SkillGump.Reset();
}

void CSkillGump::Build() {
  const int32_t h = ArtH(2094);
  // The list ends 70 above the art at the bottom edge. Render computes the same value again after
  // a resize, so the two formulas must agree.
  listBottom = height - h - 70;
  AddButton(this, 170, 0, CButtonGump::kPush, OnMinimize, 2093, 2093);
  AddButton(this, 290, 56, CButtonGump::kAutoRepeat, OnScrollUp, 2084, 2084);
  auto* newGroup = new CCaptionButtonGump(56, height - 59, 0, CButtonGump::kPush, 0, OnNewGroup,
                                          2445, 2445, 0);
  newGroup->SetCaption(u"New Group");
  newGroup->SetCaptionColor(7);
  newGroup->Link(this, false);
  AddButton(this, 290, height - h - 66, CButtonGump::kAutoRepeat, OnScrollDown, 2085, 2085);
  AddButton(this, 170, height - h - 3, CButtonGump::kPush, OnResizeButton, 2094, 2095);
  // These three controls are kept in members because Resize treats the thumb specially and
  // HandleChildChanged recognises the boxes by pointer.
  thumb = new CThumbGump(width - 50, 72, 1, height - h - 70, this, 2088);
  thumb->Link(this, false);
  showRealBox = new CToggleControlGump(width - 150, height - 60, 0, 2360, 2361, 1, 902,
                                       "- Show Real", 0, 0, 0);
  showRealBox->Link(this, false);
  showCapsBox = new CToggleControlGump(width - 150, height - 48, 0, 2360, 2361, 1, 902,
                                       "- Show Caps", 0, 0, 0);
  showCapsBox->Link(this, false);
}

// ---- rows ----------------------------------------------------------------------------

std::vector<CSkillGump::Row> CSkillGump::Rows() const {
  // Ungrouped skills come first, then each group's header, followed by its skills if the group is
  // open. With three groups and only group 1 open and holding two skills, the rows are header 0,
  // header 1, skill, skill, header 2. A skill row's position is its place in the alphabetical
  // order, not its skill index; the dragging code passes positions around and looks the skill up
  // again.
  const std::vector<int32_t> order = SkillAlphabeticalOrder();
  std::vector<Row> rows;
  auto skillRow = [&](int32_t position, int32_t group, bool duplicate) {
    Row r;
    r.header = false;
    r.group = group;
    r.position = position;
    r.skill = order[size_t(position)];
    r.duplicate = duplicate;
    rows.push_back(r);
  };
  for (int32_t p = 0; p < int32_t(order.size()); ++p)
    if (SkillShown(order[size_t(p)]) && GroupOf(order[size_t(p)]) == -1) skillRow(p, -1, false);
  for (int32_t g = 0; g < g_SkillGroups.count; ++g) {
    Row header;
    header.group = g;
    rows.push_back(header);
    if (!expanded[g]) continue;
    for (int32_t p = 0; p < int32_t(order.size()); ++p) {
      const int32_t skill = order[size_t(p)];
      if (!SkillShown(skill)) continue;
      if (GroupOf(skill) == g) {
        skillRow(p, g, false);
      } else if (dragging && p == draggedSkill && dropGroup == g) {
        skillRow(p, g, true);
      }
    }
  }
  return rows;
}

// The top row is remembered by what it shows, not by its number, so opening a group above it does
// not shift the view. Preview rows are passed over so that the real row is found. When nothing
// matches, as with a hidden skill in no group, the list starts at row 0.
int32_t CSkillGump::TopRowIndex() const {
  const std::vector<Row> rows = Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    if (r.duplicate || r.header != topIsHeader) continue;
    if (r.header ? r.group == topIndex : r.position == topIndex) return int32_t(i);
  }
  // A top skill whose group was closed: its group's header.
  if (!topIsHeader) {
    const std::vector<int32_t> order = SkillAlphabeticalOrder();
    const int32_t g = topIndex >= 0 && topIndex < int32_t(order.size())
                          ? GroupOf(order[size_t(topIndex)])
                          : 0;
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].header && rows[i].group == g) return int32_t(i);
  }
  return 0;
}

void CSkillGump::SetTopRow(const Row& row) {
  topIsHeader = row.header;
  topIndex = row.header ? row.group : row.position;
}

// The real value takes precedence over the cap; HandleChildChanged keeps both flags from being on
// together. With both off, the plain value is shown.
int32_t CSkillGump::ShownValue(int32_t skill) const {
  const SkillEntry& e = ownValues ? ownTable.Get(skill) : g_SkillTable.Get(skill);
  if (showReal) return e.base;
  if (showCaps) return e.cap;
  return e.value;
}

// The cap does not enter the total: with Show Caps on, it still adds up the plain values. A window
// with its own values sums their base numbers whichever box is ticked.
int32_t CSkillGump::Total() const {
  int32_t total = 0;
  for (int32_t s = 0; s < kSkillCount; ++s) {
    if (ownValues) {
      total += ownTable.Get(s).base;
    } else {
      const SkillEntry& e = g_SkillTable.Get(s);
      total += showReal ? e.base : e.value;
    }
  }
  return total;
}

int32_t CSkillGump::RowHit(int32_t px, int32_t py, int32_t& index) {
  index = -1;
  if (minimized) return 0;
  // With the default list edges this accepts x from 30 to 253 and y from 76 to listBottom - 2.
  if (px < listLeft + 2 || px > listRight - 2 || py < listTop + 2 || py > listBottom - 2) return 0;
  const std::vector<Row> rows = Rows();
  int32_t top = kFirstRowY;
  // Start row, step and end test must match the loop in Render, or a click would land on a
  // different row than the one drawn. The first row covers y 76 to 92 and the second 93 to 109, so
  // y = 95 hits the second.
  for (size_t i = size_t(TopRowIndex()); i < rows.size() && top + 15 <= listBottom - 2;
       ++i, top += kRowHeight) {
    if (py < top || py >= top + kRowHeight) continue;
    const Row& r = rows[i];
    if (r.header) {
      if (px >= 30 + Measure(6, g_SkillGroups.names[r.group]).width + 50) return 0;
      index = r.group;
      // Remembered for StartGroupRename, which puts its edit field over the row that was hit last.
      hitRowTop = top;
      return 1;
    }
    const std::string text = SkillDisplayName(r.skill) + " - " + std::to_string(ShownValue(r.skill)) + "%";
    const int32_t extra = (SkillFlagByte(r.skill) & 2) != 0 ? 30 : 0;
    if (px < 50 || px > 50 + Measure(9, text).width + extra) return 0;
    index = r.position;
    hitRowTop = top;
    return 2;
  }
  return 0;
}

// ---- drawing -------------------------------------------------------------------------

void CSkillGump::Rebuild(int32_t) {
  Render();
}

void CSkillGump::Render() {
  // Heights of the top and bottom art frame the stretched body. Everything below is painted into
  // image 0, the normal look; image 1 further down holds the minimised look, and Draw picks
  // between them.
  const int32_t h = ArtH(2094), top2093 = ArtH(2093);
  listBottom = height - h - 70;
  GumpImage* image = SetFrameImage(0, width, height);
  if (!image) return;
  DrawVerticalStretchedArt(windowArt, 2, *image, top2093 - 1, h);
  uint16_t* px = image->pixels.data();
  const int32_t pitch = image->width, ih = image->height;
  DrawGump(SpanCopyTransparent, 2100, 150, top2093 + 10, px, pitch, ih);
  DrawGump(SpanCopyTransparent, 2102, 30, height - h - 56, px, pitch, ih);
  DrawGump(SpanCopyTransparent, 2091, 65, top2093 + 36, px, pitch, ih);
  DrawGump(SpanCopyTransparent, 2091, 65, height - h - 70, px, pitch, ih);

  const GumpRect clip{30, kFirstRowY, 253, std::max(kFirstRowY, listBottom - 2)};
  const uint16_t fill = RgbToPixel(169, 152, 99);
  const std::vector<Row> rows = Rows();
  std::vector<Row> visibleRows;
  const int32_t above6 = Above(6), above9 = Above(9);
  int32_t top = kFirstRowY;
  // A row is drawn when 15 pixels of it fit above the list's end. With listBottom at 210, tops run
  // from 76 to 178, which makes seven rows.
  for (size_t i = size_t(TopRowIndex()); i < rows.size() && top + 15 <= listBottom - 2;
       ++i, top += kRowHeight) {
    const Row& r = rows[i];
    if (r.header) {
      const char* name = g_SkillGroups.names[r.group];
      const int32_t nameWidth = Measure(6, name).width;
      const bool renamingThis = renaming && selectedGroup == r.group;
      // A closed group under a dragged skill is highlighted as the drop target. An open one needs
      // no highlight, as the preview row from Rows already shows where the skill would go.
      if (selectedGroup == r.group || (dragging && dropGroup == r.group && !expanded[r.group])) {
        const int32_t right = renamingThis ? 253 : 44 + nameWidth;
        FillRect16(44, top, std::min(right, 252), std::min(top + 15, clip.bottom - 1), fill,
                   *image);
      }
      bool holds = false;
      // The arrow is left out for a group without visible skills, since opening it would show
      // nothing.
      for (int32_t s = 0; s < kSkillCount && !holds; ++s)
        holds = SkillShown(s) && GroupOf(s) == r.group;
      if (holds)
        DrawGump(SpanCopyTransparent, expanded[r.group] ? 2086 : 2087, 28, top - 1, px, pitch, ih);
      // During a rename the name is not painted, because the edit field lies over this place.
      if (!renamingThis) {
        DrawAsciiTextCropped(44, top + above6, 6, 0, name, px, pitch, clip);
        // The name starts at 44, so the line begins 4 pixels after its end. A name 60 wide ends at
        // 104, and the line runs from 108 to 243.
        const int32_t from = 30 + nameWidth + 18;
        if (from < 243 && ArtW(2101) > 0)
          TileGumpRect(from, top + 4, 243 - from, ArtH(2101), 2101, *image, 0);
      }
    } else {
      if (r.duplicate) FillRect16(50, top, width - 50, std::min(top + 15, clip.bottom - 1), fill, *image);
      // Long names are cut before the value column. The value has a clip of its own, because its
      // right edge at width - 74 can lie outside the list clip: at width 345 it is 271, beyond
      // 253.
      const GumpRect nameClip{clip.left, clip.top, std::min(clip.right, width - 90), clip.bottom};
      DrawAsciiTextCropped(50, top + above9, 9, 648, SkillDisplayName(r.skill), px, pitch,
                           nameClip);
      const std::string value = Tenths(ShownValue(r.skill));
      const GumpRect valueClip{0, clip.top, width, clip.bottom};
      DrawAsciiText(width - 74 - Measure(9, value).width, top + above9, 9, 648, value, px, pitch,
                    valueClip);
      visibleRows.push_back(r);
      // Rows leaves top at 0; the drawn position is filled in here for RebuildRowControls, which
      // puts the buttons at the same height.
      visibleRows.back().top = top;
    }
  }
  const std::string total = Tenths(Total());
  DrawAsciiText(width - 100, height - 72 + Above(3), 3, 101, total, px, pitch,
                GumpRect{0, 0, width, height});

  if (GumpImage* small = SetFrameImage(1, std::max(minimizedWidth, 1), std::max(minimizedHeight, 1)))
    DrawGump(SpanCopyTransparent, 2105, 0, 0, small->pixels.data(), small->width, small->height);
  RebuildRowControls(visibleRows);
}

void CSkillGump::RebuildRowControls(const std::vector<Row>& rows) {
  // The buttons are rebuilt from scratch with each repaint, so no pointer to one may be kept
  // across Rebuild. Handles are stored because a button may already be gone, in which case Get
  // gives null.
  for (GumpHandle& h : rowButtons)
    if (CGump* g = h.Get()) delete g;
  rowButtons.clear();
  for (const Row& r : rows) {
    if (r.duplicate) continue;
    const int32_t top = r.top;
    // The button gets the table whose values the window shows, so a separate window's locks do not
    // act on the player's table.
    CSkillTable* table = ownValues ? &ownTable : &g_SkillTable;
    auto* lock = new CSkillLockButton(r.skill, table->Get(r.skill).lock, table);
    lock->x = listRight + 24;
    lock->y = top;
    lock->fixed = readOnly;
    lock->Link(this, false);
    rowButtons.emplace_back(lock);
    if ((SkillFlagByte(r.skill) & 1) != 0) {
      auto* use = new CButtonGump(listLeft + 8, top + 1, 0, CButtonGump::kPush, 0, OnUseSkill,
                                  2103, 2104, 0);
      use->idValue = r.skill;
      use->storeId = 1;
      use->Link(this, false);
      rowButtons.emplace_back(use);
    }
  }
}

void CSkillGump::Draw(const GumpRect& rect) {
  if (!visible) return;
  const GumpImage* image = FrameImage(minimized ? 1 : 0);
  int32_t sx = 0, sy = 0;
  LocalToScreen(sx, sy);
  if (image && RectsOverlapStrict(GumpRect{sx, sy, sx + image->width, sy + image->height}, rect))
    BlitToScreen(SpanCopyTransparent, image->pixels.data(), image->width, image->width,
                 image->height, sx, sy, rect);
  for (CGump* c = lastChild; c && IsValidObject(c);) {
    // The sibling is read before the child draws, so the walk does not depend on the child
    // afterwards.
    CGump* p = c->prev;
    // A minimised window shows only the buttons of its minimised look.
    if (!minimized || (c->IsButtonGump() && c->minimized)) c->Draw(rect);
    c = p;
  }
}

bool CSkillGump::HitTest(int32_t px, int32_t py) {
  return HitTestWindowImage(*this, FrameImage(minimized ? 1 : 0), px, py);
}

void CSkillGump::PlaceThumb() {
  // Needed after a change to the rows or the top row that did not come from the thumb itself,
  // because both the position and the row count feed the thumb.
  if (thumb && IsValidObject(thumb)) thumb->SetPosition(TopRowIndex(), RowCount());
}

// ---- scrolling -----------------------------------------------------------------------

void CSkillGump::ScrollDown() {
  // Moves one row at a time and stops once the last row is at the top. The rename ends first
  // because its field stays at a fixed height while the rows move under it.
  EndGroupRename();
  const std::vector<Row> rows = Rows();
  const size_t at = size_t(TopRowIndex());
  if (at + 1 >= rows.size()) return;
  SetTopRow(rows[at + 1]);
  Rebuild(-1);
  PlaceThumb();
}

void CSkillGump::ScrollUp() {
  EndGroupRename();
  const std::vector<Row> rows = Rows();
  const int32_t at = TopRowIndex();
  if (at <= 0) return;
  SetTopRow(rows[size_t(at - 1)]);
  Rebuild(-1);
  PlaceThumb();
}

void CSkillGump::HandleMouseWheel(int32_t, int32_t, int32_t notches) {
  // Only the sign of notches counts: one call moves one row, however large the number.
  if (notches > 0) ScrollUp();
  else if (notches < 0) ScrollDown();
}

void CSkillGump::HandleThumbMove(int32_t position, int32_t range, CGump*) {
  EndGroupRename();
  const std::vector<Row> rows = Rows();
  if (rows.empty()) return;
  // Scales the thumb's place to a row: position 50 of 200 with 40 rows gives row 10. The product
  // is taken in 64 bits against overflow, and the clamp is needed because position = range would
  // give one past the last row. PlaceThumb is not called, as the thumb is what the user is moving.
  int64_t at = range > 0 ? int64_t(position) * int64_t(rows.size()) / range : 0;
  at = std::clamp<int64_t>(at, 0, int64_t(rows.size()) - 1);
  SetTopRow(rows[size_t(at)]);
  Rebuild(-1);
}

// ---- groups --------------------------------------------------------------------------

void CSkillGump::StartGroupRename(int32_t group) {
  // Expects a RowHit on this header just before, since hitRowTop decides where the field appears.
  if (group < 0 || group >= g_SkillGroups.count) return;
  const int32_t fontHeight = Measure(6, "Aq").height;
  auto* field = new CInputControlGump(41, hitRowTop - 8, 0, listRight - listLeft, fontHeight + 4,
                                      text_edit::kTextMode, 16, 6, 0, 1, 0, 0);
  field->SetText(g_SkillGroups.names[group]);
  field->edit.caret = int32_t(field->Text().size());
  field->Link(this);
  renameField = field;
  renameRowTop = hitRowTop;
  // The focus moves from the window to the field first: the window's
  // focus-lost commit must not end the rename that is only starting.
  SetFocusGump(field);
  field->Redraw();
  // The index is needed by EndGroupRename to know which name to write, so selectedGroup has to
  // stay unchanged while the field is open.
  selectedGroup = group;
  renaming = 1;
  Rebuild(-1);
}

// Does nothing without an open rename, so other actions can call it freely first. The flag and the
// handle are cleared before the focus is released and the field deleted, so a call that comes back
// here meanwhile returns at once. An empty text keeps the old name, and a long one is cut to 16
// characters plus the terminator. The selection is dropped as well, which callers must allow for.
void CSkillGump::EndGroupRename() {
  if (!renaming) return;
  renaming = 0;
  CGump* f = renameField.Get();
  renameField.Reset();
  if (f) {
    auto* field = static_cast<CInputControlGump*>(f);
    if (selectedGroup >= 0 && selectedGroup < g_SkillGroups.count && !field->Text().empty())
      std::snprintf(g_SkillGroups.names[selectedGroup], kSkillGroupNameBytes, "%s",
                    field->Text().c_str());
    if (FocusedGump.Get() == f) ReleaseFocus();
    delete f;
  }
  selectedGroup = -1;
  Rebuild(-1);
  SaveSkillGroups();
}

void CSkillGump::HandleEnterKey() { EndGroupRename(); }

void CSkillGump::NewGroup() {
  EndGroupRename();
  SkillGroupTable& t = g_SkillGroups;
  // The table has 12 slots, so with count at 12 the index used below would lie past its end.
  if (t.count > 11) {
    ShowMessageBox("Too many skill groups.", nullptr, 0, 0, 0, 0);
    return;
  }
  std::snprintf(t.names[t.count], kSkillGroupNameBytes, "%s", "New Group");
  expanded[t.count] = 0;
  ++t.count;
  // The new group comes last and may be out of sight, so it is made the top row. It starts closed
  // and empty.
  topIsHeader = true;
  topIndex = t.count - 1;
  PlaceThumb();
  Rebuild(-1);
  SaveSkillGroups();
}

bool CSkillGump::DeleteGroup(int32_t group) {
  if (group <= 0 || group >= g_SkillGroups.count) return false;
  // Taken before the table changes: the old top may be in the deleted group, so the view is
  // restored by row number and clamped to the shorter list.
  const int32_t oldTop = TopRowIndex();
  const int32_t count = g_SkillGroups.count;
  const bool moved = RemoveSkillGroup(group);
  // The open flags follow the same shift as the names, using the count from before the removal.
  // Deleting group 1 of four turns 1,0,1,0 into 1,1,0,0.
  for (int32_t i = group; i + 1 < count; ++i) expanded[i] = expanded[i + 1];
  expanded[count - 1] = 0;
  // Must precede EndGroupRename: otherwise the text of an open rename would be written to the
  // group that has just taken over this index.
  if (selectedGroup == group) selectedGroup = -1;
  EndGroupRename();
  const std::vector<Row> rows = Rows();
  if (!rows.empty()) SetTopRow(rows[size_t(std::clamp<int32_t>(oldTop, 0, int32_t(rows.size()) - 1))]);
  Rebuild(-1);
  PlaceThumb();
  SaveSkillGroups();
  return moved;
}

void CSkillGump::HandleKey(int32_t key) {
  if (key != kDeleteKey || selectedGroup < 0) return;
  if (selectedGroup == 0) {
    ShowMessageBox("Cannot delete this group.", nullptr, 0, 0, 0, 0);
    return;
  }
  const int32_t group = selectedGroup;
  // The message follows only when DeleteGroup reports moved skills; an empty group disappears
  // without one.
  selectedGroup = -1;
  if (DeleteGroup(group)) ShowSystemMessage(0, 3, "Skills moved to Miscellaneous.");
}

void CSkillGump::HandleChildChanged(CGump* child) {
  if (child != showRealBox && child != showCapsBox) return;
  EndGroupRename();
  CToggleControlGump* mine = static_cast<CToggleControlGump*>(child);
  CToggleControlGump* other = child == showRealBox ? showCapsBox : showRealBox;
  // The references let one path serve both boxes. Ticking one clears the other's flag and its
  // mark; unticking leaves both off, and the rows return to the plain value.
  int32_t& flag = child == showRealBox ? showReal : showCaps;
  int32_t& otherFlag = child == showRealBox ? showCaps : showReal;
  flag = mine->checked ? 1 : 0;
  if (flag) {
    otherFlag = 0;
    if (other->checked) {
      other->checked = 0;
      other->Redraw();
    }
  }
  Rebuild(-1);
}

// ---- pointer -------------------------------------------------------------------------

void CSkillGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  // BringToFront may end the window's life, so the handle is checked before any member is touched.
  GumpHandle self(this);
  BringToFront(0);
  if (!self.Get()) return;
  pressX = px;
  pressY = py;
  buttonHeld = 1;
  const uint32_t now = ClockNow();
  // clickState is 0 when idle, 1 after a first press, 2 after a second press before the first has
  // timed out, and 3 when a header press is to open the dialog.
  if (clickState == 1) {
    clickState = 2;
  } else {
    clickState = 1;
    pressTime = now;
  }
  int32_t index = -1;
  const int32_t kind = RowHit(px, py, index);
  pressedHeader = kind == 1;
  pressedSkill = kind == 2;
  hitIndex = index;
  if (pressedHeader) {
    // A header acts on its release.
    clickState = 0;
    if (px > 48) {
      // Group 0 does not open the dialog. After a hit the remembered header becomes -1, so a third
      // quick press counts as a first one. The unsigned difference stays right when the clock
      // wraps.
      const bool again = index != 0 && index == lastHeaderPressed &&
                         now - lastHeaderPressTime <= GetDoubleClickTime();
      lastHeaderPressed = again ? -1 : index;
      lastHeaderPressTime = now;
      if (again) clickState = 3;  // opens the edit dialog on release
    }
  }
}

void CSkillGump::HandleLeftButtonUp(int32_t, int32_t) {
  buttonHeld = 0;
  GumpHandle self(this);
  if (dragging) {
    dragging = 0;
    const std::vector<int32_t> order = SkillAlphabeticalOrder();
    // A dropGroup of -2 means no target, while -1 is a real one: the state of being in no group.
    if (draggedSkill >= 0 && draggedSkill < int32_t(order.size()) && dropGroup != -2) {
      const int32_t skill = order[size_t(draggedSkill)];
      // If the dragged skill is the top row, the next row takes over before the move. Otherwise
      // the view would follow the skill to its new group.
      if (!topIsHeader && topIndex == draggedSkill) {
        const std::vector<Row> rows = Rows();
        const size_t at = size_t(TopRowIndex());
        if (at + 1 < rows.size()) SetTopRow(rows[at + 1]);
      }
      g_SkillGroups.groupOf[skill] = dropGroup;
      SaveSkillGroups();
    }
    draggedSkill = -1;
    dropGroup = -2;
    Rebuild(-1);
    PlaceThumb();
  } else if (clickState == 2) {
    clickState = 0;
    if (minimized) Restore();
  } else if (clickState == 3) {
    clickState = 0;
    const int32_t group = hitIndex;
    EndGroupRename();
    selectedGroup = -1;
    Rebuild(-1);
    if (group > 0 && group < g_SkillGroups.count) (new CEditGroupGump(group))->Link(nullptr);
  } else if (clickState == 0 && pressedHeader) {
    ClickAction(pressX, pressY);
  }
  if (!self.Get()) return;
  pressedHeader = 0;
  SetCapturedGump(nullptr);
}

void CSkillGump::HandleRightButtonUp(int32_t, int32_t) {
  // The capture is released first, so it does not point to a deleted window. The destructor still
  // commits an open rename.
  SetCapturedGump(nullptr);
  delete this;
}

void CSkillGump::ClickAction(int32_t px, int32_t py) {
  int32_t index = -1;
  const int32_t kind = RowHit(px, py, index);
  EndGroupRename();
  // Up to x = 48 the click is on the arrow and opens or closes the group; further right it is on
  // the name. A first click on a name selects the group, another one starts the rename. If a
  // rename was open, EndGroupRename has just cleared the selection, so the click merely selects.
  if (kind == 1 && px <= 48) {
    selectedGroup = -1;
    expanded[index] = expanded[index] ? 0 : 1;
    Rebuild(-1);
    PlaceThumb();
  } else if (kind == 1) {
    if (selectedGroup == index) {
      StartGroupRename(index);
    } else {
      selectedGroup = index;
      SetFocusGump(this);
      Rebuild(-1);
    }
  } else {
    selectedGroup = -1;
    Rebuild(-1);
  }
}

void CSkillGump::StartDrag() {
  dragging = 1;
  clickState = 0;
  EndGroupRename();
  selectedGroup = -1;
  const std::vector<int32_t> order = SkillAlphabeticalOrder();
  // A press on a skill drags that skill, starting with its own group as the target, so dropping it
  // at once changes nothing. A press elsewhere leaves draggedSkill at -1, which makes the drag
  // move the whole window.
  if (pressedSkill && hitIndex >= 0 && hitIndex < int32_t(order.size())) {
    draggedSkill = hitIndex;
    dropGroup = GroupOf(order[size_t(hitIndex)]);
  } else {
    draggedSkill = -1;
  }
}

void CSkillGump::HandleMouseTick() {
  // Once the double-click time has passed, a first press is settled: still held, it becomes a
  // drag; already released, it was a single click, handled at the place of the press.
  if (clickState == 1 && ClockNow() - pressTime > GetDoubleClickTime()) {
    if (buttonHeld) {
      StartDrag();
    } else {
      clickState = 0;
      ClickAction(pressX, pressY);
      return;
    }
  }
  if (dragging && draggedSkill >= 0) {
    int32_t mx = 0, my = 0;
    GetMousePosition(mx, my);
    ScreenToLocal(mx, my);
    // Holding a dragged skill above or below the list scrolls one row per tick, so groups out of
    // view can be reached.
    if (my < listTop) ScrollUp();
    else if (my > listBottom) ScrollDown();
  }
}

void CSkillGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (!buttonHeld) return;
  // A move of 5 pixels on either axis starts the drag without waiting for the time limit.
  if (!dragging && clickState == 1 && (std::abs(px - pressX) > 4 || std::abs(py - pressY) > 4))
    StartDrag();
  if (!dragging) return;
  if (draggedSkill < 0) {
    // The coordinates are relative to the window, so moving by the difference brings the pressed
    // point back under the pointer.
    MoveBy(px - pressX, py - pressY, 1, nullptr, 1);
    return;
  }
  const std::vector<int32_t> order = SkillAlphabeticalOrder();
  const int32_t skill = order[size_t(draggedSkill)];
  // A usable skill pulled more than 20 pixels past the left or right edge turns into an icon of
  // its own.
  if ((SkillFlagByte(skill) & 1) != 0 && (px < -20 || px > width + 20)) {
    int32_t sx = px, sy = py;
    LocalToScreen(sx, sy);
    auto* icon = new CSkillIconGump(sx, sy, skill);
    icon->Link(nullptr);
    icon->MoveTo(sx - icon->width / 2, sy - icon->height / 2, 1, nullptr, 0);
    icon->BringToFront(0);
    GumpHandle iconHandle(icon);
    // Passes the drag on: the icon is centred on the pointer and told it was pressed in its
    // middle. The release will go to the icon as the capturing gump, so this window must clear its
    // own drag state here.
    icon->HandleLeftButtonDown(icon->width / 2, icon->height / 2);
    if (iconHandle.Get()) SetCapturedGump(icon);
    dragging = 0;
    draggedSkill = -1;
    dropGroup = -2;
    buttonHeld = 0;
    Rebuild(-1);
    return;
  }
  int32_t index = -1;
  const int32_t kind = RowHit(px, py, index);
  // Over neither a header nor a skill the target falls back to the skill's own group, so a drop
  // there leaves it where it was. The repaint is limited to a change of target, not done for each
  // move.
  int32_t drop = GroupOf(skill);
  if (kind == 1) drop = index;
  else if (kind == 2) drop = GroupOf(order[size_t(index)]);
  if (drop != dropGroup) {
    dropGroup = drop;
    Rebuild(-1);
  }
}

// ---- resizing ------------------------------------------------------------------------

void CSkillGump::Resize(int32_t newWidth, int32_t newHeight, int32_t) {
  EndGroupRename();
  // The window keeps its width (raised to a multiple of 8) and is never
  // lower than 300.
  int32_t w = std::clamp(newWidth, width, width);
  // A width of 345 becomes 352 on the first resize and then stays, so dw is 7 once and 0
  // afterwards.
  w = (w + 7) & ~7;
  const int32_t h = std::max(newHeight, int32_t(300));
  const int32_t dw = w - width, dh = h - height;
  // Controls in the right or lower half keep their distance to that edge. The halves are judged by
  // the old size, so width and height may change only after the loop. The thumb just gets a new
  // lower limit; PlaceThumb sets its position at the end.
  for (CGump* c = firstChild; c && IsValidObject(c); c = c->next) {
    if (c == thumb) {
      thumb->maximumY += dh;
      continue;
    }
    if (c->x > width / 2) c->x += dw;
    if (c->y > height / 2) c->y += dh;
  }
  width = w;
  height = h;
  rowStride = width;
  Rebuild(-1);
  PlaceThumb();
}

// ---- the handler's entry points ---------------------------------------------------------

void ShowSkillWindow() {
  // The player has one such window; a second call brings it forward instead of making another.
  if (CSkillGump* s = AsSkillGump(g_SkillGump.Get())) {
    if (s->minimized) s->Restore();
    s->BringToFront(0);
    s->ClampToScreen();
    return;
  }
  auto* s = new CSkillGump(100, 100);
  s->Link(nullptr);
  g_SkillGump = s;
}

CGump* CreateSeparateSkillWindow() {
  auto* s = new CSkillGump(100, 100);
  // The constructor has already built the row buttons without these two settings. They take effect
  // at the next rebuild, so fill the entries first and then call RebuildSkillWindow.
  s->readOnly = 1;
  s->SetUpdateSerial(1);
  s->Link(nullptr);
  return s;
}

// A null window stands for the player's own, which is switched back to showing g_SkillTable.
// Nothing is repainted here, so that many entries can be set before one RebuildSkillWindow.
void SetSkillWindowEntry(CGump* window, int32_t index, const SkillEntry& e) {
  CSkillGump* s = AsSkillGump(window ? window : g_SkillGump.Get());
  if (!s) return;
  if (!window) s->SetUpdateSerial(0);
  s->ownTable.SetSkill(index, e.value, e.base, e.cap, e.lock);
}

void RebuildSkillWindow(CGump* window) {
  if (CSkillGump* s = AsSkillGump(window ? window : g_SkillGump.Get())) s->Rebuild(-1);
}

// ---- the edit-group dialog ------------------------------------------------------------

namespace {
CEditGroupGump* AsEditGroup(CGump* g) {
  return g && IsValidObject(g) ? dynamic_cast<CEditGroupGump*>(g) : nullptr;
}
void OnEditRename(CGump* w) {
  if (CEditGroupGump* d = AsEditGroup(w)) d->Rename();
}
void OnEditDelete(CGump* w) {
  if (CEditGroupGump* d = AsEditGroup(w)) d->DeleteTheGroup();
}
void OnEditCancel(CGump* w) {
  if (CEditGroupGump* d = AsEditGroup(w)) delete d;
}
}  // namespace

CEditGroupGump::CEditGroupGump(int32_t group_)
    : CGump(GetScreenHalfWidth() - 100, GetScreenHalfHeight() - 60, 0, nullptr, 1, 200, 120) {
  debugName = "EditGroup gump";
  group = group_;
  artId = -1;
  rowStride = width;
  // Background and labels are painted once, as they do not change while the dialog is open.
  if (GumpImage* image = SetFrameImage(0, width, height)) {
    DrawNineSliceFill(5100, *image, 1);
    const GumpRect clip{0, 0, width, height};
    const int32_t above = Above(1);
    auto label = [&](int32_t lx, int32_t ly, const char* text) {
      DrawAsciiText(lx, ly + above, 1, 902, text, image->pixels.data(), image->width, clip);
    };
    label(20, 20, "Group Name:");
    label(16, 70, "Rename");
    label(84, 70, "Delete");
    label(140, 70, "Cancel");
  }
  nameField = new CInputControlGump(CInputControlGump::ArtForm{}, 20, 28, 0, 5210, 5213,
                                    text_edit::kTextMode, 12, 1, 902, 1, 0, 160);
  // An index outside the table leaves the field empty, and Rename then changes nothing.
  if (group >= 0 && group < g_SkillGroups.count) nameField->SetText(g_SkillGroups.names[group]);
  nameField->edit.caret = int32_t(nameField->Text().size());
  nameField->Link(this);
  AddButton(this, 20, 80, CButtonGump::kPush, OnEditRename, 5050, 5051);
  AddButton(this, 84, 80, CButtonGump::kPush, OnEditDelete, 5052, 5053);
  AddButton(this, 144, 80, CButtonGump::kPush, OnEditCancel, 5052, 5053);
  SetFocusGump(nameField);
  nameField->Redraw();
}

CEditGroupGump::~CEditGroupGump() = default;

// Ends by deleting the dialog, whether or not a name was written, so a caller must not touch it
// afterwards. An empty text keeps the old name.
void CEditGroupGump::Rename() {
  const std::string text = nameField && IsValidObject(nameField) ? nameField->Text() : "";
  if (!text.empty() && group >= 0 && group < g_SkillGroups.count) {
    std::snprintf(g_SkillGroups.names[group], kSkillGroupNameBytes, "%s", text.c_str());
    if (CSkillGump* s = AsSkillGump(g_SkillGump.Get())) s->Rebuild(-1);
    SaveSkillGroups();
  }
  delete this;
}

void CEditGroupGump::DeleteTheGroup() {
  // The group may have gone meanwhile (the skills window deleted it).
  if (group > 0 && group < g_SkillGroups.count) {
    // An open window does the deletion itself, because its open flags, selection and top row must
    // shift along with the table, and it saves too. Without one, the table is changed and saved
    // directly.
    if (CSkillGump* s = AsSkillGump(g_SkillGump.Get())) {
      s->DeleteGroup(group);
    } else {
      RemoveSkillGroup(group);
      SaveSkillGroups();
    }
  }
  delete this;
}

void CEditGroupGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  GumpHandle self(this);
  BringToFront(0);
  if (!self.Get()) return;
  pressX = px;
  pressY = py;
  moving_ = 1;
}

void CEditGroupGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  // The capture can deliver moves without a press on the dialog's body; moving_ limits dragging to
  // the time between press and release.
  if (moving_) MoveBy(px - pressX, py - pressY, 1, nullptr, 1);
}

void CEditGroupGump::HandleLeftButtonUp(int32_t, int32_t) {
  moving_ = 0;
  SetCapturedGump(nullptr);
}

void CEditGroupGump::HandleRightButtonUp(int32_t, int32_t) {
  SetCapturedGump(nullptr);
  delete this;
}

void CEditGroupGump::HandleEnterKey() { Rename(); }
void CEditGroupGump::HandleEscapeKey() { delete this; }
