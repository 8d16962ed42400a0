// The mahjong table's windows: the board, its pieces, the dice, the chips
// on their way to another seat, the journal view and the player panel.
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <iterator>
#include <string>

#include "core/clock.h"
#include "core/cliloc.h"
#include "core/session.h"
#include "core/wide_string.h"
#include "world/target_request.h"
#include "services/messenger_windows.h"
#include "tools/mahjong.h"
#include "ui/button.h"
#include "ui/controls.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
#include "ui/input_control.h"
#include "ui/screen.h"
#include "ui/unicode_font.h"
#include "view/cursor.h"
#include "view/journal.h"
#include "windows/journal_gump.h"
#include "world/player.h"

namespace {

// Draws the mahjong table and turns mouse input on it into calls on the game model. The board
// window creates and owns the model, the piece windows hang below the board as children, and the
// player panel is a separate top-level window docked beside it. Each piece record and its window
// point at each other, and whichever dies first clears the other's pointer. A drag moves the
// window at once; on release a changed position goes to the model, whose send methods tell the
// server, and Redraw later brings the window in line with the record. Pieces find the model
// through g_Board, so the board must be registered before they are built.
constexpr int32_t kBoardArt = 11264;
constexpr int32_t kPanelArt = 11265;
constexpr int32_t kDiceArt = 11280;
constexpr int32_t kDealerArt = 11300;
constexpr int32_t kWallBreakArt = 11320;
constexpr int32_t kChipArt = 11321;
constexpr int32_t kTileArt = 11340;
// Length in pixels of a seat's label strip before it is turned. DrawBoard's seat positions also
// contain this value inside the constant 413, so the two must change together.
constexpr int32_t kStripWidth = 177;

// The one open table, or null. The board's constructor sets it and its destructor clears it, so
// lookups made during teardown already find no table.
CMahjongBoardGump* g_Board = nullptr;

// Rounds a row length up to a multiple of 8: 177 becomes 184, 670 becomes 672, and 672 stays as it
// is.
int32_t RoundUp8(int32_t v) { return (v + 7) & ~7; }

// Shared by the board, the panel, the journal and the pieces, so the targeting cursor survives
// while the pointer crosses from one of these windows to another.
void TableCursorRule() { SetCursorKind(TargetingFlag ? 19 : 0); }

// Drops the table's seat targeting, if any.
void EndTableTargeting() {
  ResetCursorForKind(0);
  ClearPendingTargetCallback();
  SetTargetCursorOff();
}

}  // namespace

// ---- the table's lifetime ---------------------------------------------------------

void OpenMahjongGame(uint32_t serial) {
  // A second open request is ignored while a table exists, whatever its serial. The constructor
  // registers itself in g_Board, so nothing is stored here.
  if (g_Board) return;
  auto* board = new CMahjongBoardGump(serial);
  board->Link(nullptr);
}

// Closes the table without telling the server. The model is unhooked from the board first, so the
// board's destructor finds none and skips SendLeave. Deleting the model destroys its records,
// which delete their own piece windows while the board still exists.
void CloseMahjongGame() {
  if (!g_Board) return;
  CMahjongGame* model = g_Board->model;
  g_Board->model = nullptr;
  delete model;
  delete g_Board;
}

// The model stays attached, so the board's destructor sends the leave message before freeing it.
// With no table open this deletes a null pointer, which does nothing.
void LeaveMahjongGame() { delete g_Board; }

CMahjongGame* GetMahjongGame() { return g_Board ? g_Board->model : nullptr; }
CMahjongBoardGump* GetMahjongBoard() { return g_Board; }

void RefreshMahjongBoard() {
  if (g_Board) g_Board->Redraw();
}

// Rebuilds the stacking order from the bottom up: each window raised later lies above those raised
// before it. Drags and redraws raise single pieces, so this is what puts the order right
// afterwards.
void CMahjongGame::RestackGumps() {
  CMahjongBoardGump* b = board;
  if (!b) return;
  if (b->journal) b->journal->BringToFront(1);
  if (dealer.window) dealer.window->BringToFront(1);
  // Sorts from highest to lowest z, and the loop below walks backwards, so tiles at z 0, 10 and 20
  // are raised in that order and the one at 20 ends on top. The sort reorders the vector itself,
  // so a tile's index says nothing about its id.
  std::stable_sort(tiles.begin(), tiles.end(),
                   [](const auto& a, const auto& c) { return a->position.z > c->position.z; });
  for (auto it = tiles.rbegin(); it != tiles.rend(); ++it)
    if ((*it)->window) (*it)->window->BringToFront(1);
  if (b->dice) b->dice->BringToFront(1);
  if (wallBreak.window) wallBreak.window->BringToFront(1);
  if (CGump* box = b->closeBox.Get()) box->BringToFront(1);
}

// The window's back pointer is cleared before the delete; otherwise the window's destructor would
// write into a record that is being destroyed. The two indicator records below do the same.
MahjongTileRecord::~MahjongTileRecord() {
  if (window) {
    window->tile = nullptr;
    delete window;
  }
}
MahjongDealerIndicator::~MahjongDealerIndicator() {
  if (window) {
    window->indicator = nullptr;
    delete window;
  }
}
MahjongWallBreakIndicator::~MahjongWallBreakIndicator() {
  if (window) {
    window->indicator = nullptr;
    delete window;
  }
}

// ---- click bookkeeping -------------------------------------------------------------

void MahjongClick::Press(int32_t x, int32_t y) {
  // A press while one click is waiting makes it the second press; any other state starts a new
  // first click and its time. The time between presses is not checked here, because Tick has
  // already dropped a click that waited too long.
  pressed = 1;
  pressX = x;
  pressY = y;
  if (clickState == 1) {
    clickState = 2;
  } else {
    clickState = 1;
    pressTick = ClockNow();
  }
}

// Tells whether this release completes a double click. After a first short click the state stays
// at 1, so the next press can become the second. A second press or a drag resets everything, so a
// third press starts again from one.
bool MahjongClick::Release() {
  pressed = 0;
  const bool activate = clickState == 2 && !dragging;
  if (clickState == 2 || dragging) {
    clickState = 0;
    dragging = 0;
  }
  return activate;
}

// Expires a lone click once the system's double-click time has passed. With a setting of 500 ms, a
// click 501 ms old is dropped, and if the button is still down the press counts as a drag from
// then on.
void MahjongClick::Tick() {
  if (clickState == 1 && TickDiff(ClockNow(), pressTick) > GetDoubleClickTime()) {
    clickState = 0;
    if (pressed) dragging = 1;
  }
}

CMahjongPieceGump::CMahjongPieceGump() : CIconGump(0, 0) {}

// Keeps the press point in the window's own coordinates, where DragBy needs it. The click states
// run as in MahjongClick: 1 after a first press, 2 after a second while the first is still
// waiting.
void CMahjongPieceGump::Press(int32_t px, int32_t py) {
  dragAnchorX = px;
  dragAnchorY = py;
  pressed = 1;
  pressCounter = 1;
  if (clickState == 1) {
    clickState = 2;
  } else {
    clickState = 1;
    pressTime = ClockNow();
  }
}

// A drag is tested first, so dropping a piece can't also count as a double click. After a plain
// first click the state is left at 1, waiting for the second press.
bool CMahjongPieceGump::Release() {
  pressed = 0;
  if (dragged) {
    dragged = 0;
    clickState = 0;
    return false;
  }
  if (clickState == 2) {
    clickState = 0;
    return true;
  }
  return false;
}

void CMahjongPieceGump::HandleMouseOver(int32_t, int32_t) { TableCursorRule(); }

// Both points are relative to the window. Pressed at (10,12) with the pointer now at (15,10), the
// window moves by (5,-2), which brings the press point back under the pointer; that is why the
// anchor itself is not updated.
void CMahjongPieceGump::DragBy(int32_t x, int32_t y) {
  if (x == dragAnchorX && y == dragAnchorY) return;
  BringToFront(1);
  MoveBy(x - dragAnchorX, y - dragAnchorY, 1, nullptr, 1);
}

// Callers pass the size after turning. The visible width stays w while the pixel rows are padded,
// so a 20-pixel piece has rows of 24. Sizes are raised to at least 1, which covers art that
// reports no size.
void CMahjongPieceGump::Paint(int32_t artId, int32_t turns, int32_t w, int32_t h) {
  w = std::max(w, 1);
  h = std::max(h, 1);
  const int32_t stride = RoundUp8(w);
  GumpImage* image = SetFrameImage(0, stride, h);
  width = w;
  height = h;
  rowStride = stride;
  // The dimensions are already set at this point, so the window keeps its proper size even when no
  // image could be had.
  if (!image) return;
  DrawGumpRotated(SpanCopy, artId, {0, 0, stride, h}, 0, 0, image->pixels.data(), stride, h,
                  turns);
}

// ---- tiles ----------------------------------------------------------------------------

CMahjongTileGump::CMahjongTileGump(MahjongTileRecord* t) : tile(t) {
  debugName = "mahjong tile gump";
  tile->window = this;
  // The position is set before Redraw, which would otherwise see a difference from the record and
  // glide the new tile in from elsewhere.
  x = tile->position.x;
  y = tile->position.y;
  Redraw();
}

// The tile pointer is null here when the record is the one deleting the window, and then there is
// nothing to clear.
CMahjongTileGump::~CMahjongTileGump() {
  if (tile) tile->window = nullptr;
}

void CMahjongTileGump::PlaceAtTile() {
  glideStartTime = 0;
  if (!tile) return;
  x = tile->position.x;
  y = tile->position.y;
}

// Repaints the tile and, if the record has moved, starts a glide towards its new place. After the
// player's own drop the window already stands at the new spot, so a record with that same position
// causes no glide.
void CMahjongTileGump::Redraw() {
  if (!tile) return;
  BringToFront(1);
  const bool moving = glideStartTime != 0;
  // During a glide the record is compared with the glide's target, not with the window's passing
  // position. Otherwise each repaint on the way would restart the clock. A new target in
  // mid-flight starts a fresh glide from wherever the tile is now.
  const bool restart = moving ? (glideTargetX != tile->position.x || glideTargetY != tile->position.y)
                              : (x != tile->position.x || y != tile->position.y);
  if (restart) {
    glideStartX = x;
    glideStartY = y;
    glideTargetX = tile->position.x;
    glideTargetY = tile->position.y;
    glideTargetZ = tile->position.z;
    glideStartTime = ClockNow();
    // Zero means no glide is running, so a clock reading of exactly 0 is stored as 1.
    if (glideStartTime == 0) glideStartTime = 1;
  }
  const int32_t w = GumpArtWidth(kTileArt), h = GumpArtHeight(kTileArt);
  // Orientation 1 shows the art unturned, since (1 + 3) % 4 is 0; orientation 0 gives 3 quarter
  // turns, 2 gives 1 and 3 gives 2. For 0 and 2 the turns are odd, so width and height swap.
  const bool across = tile->orientation == 0 || tile->orientation == 2;
  // A face-up tile of value 5 uses art 11345; a face-down tile uses the base art 11340 and so
  // doesn't reveal its value.
  Paint(tile->FaceUp() ? kTileArt + tile->value : kTileArt, (tile->orientation + 3) % 4,
        across ? h : w, across ? w : h);
  // The tile raised itself at the start of the redraw, so the wall-break indicator has to be
  // lifted above it again.
  if (CMahjongGame* game = GetMahjongGame(); game && game->wallBreak.window)
    game->wallBreak.window->BringToFront(1);
}

// Moves in a straight line for one second. From x 100 to 300, after 250 ms the tile is at 150.
// Each step is computed from the start point, so rounding doesn't add up, and the last step sets
// the target exactly.
void CMahjongTileGump::StepGlide() {
  if (glideStartTime == 0) return;
  const uint32_t t = TickDiff(ClockNow(), glideStartTime);
  if (t >= 1000) {
    x = glideTargetX;
    y = glideTargetY;
    glideStartTime = 0;
    return;
  }
  x = glideStartX + int32_t(double(glideTargetX - glideStartX) * t * 0.001);
  y = glideStartY + int32_t(double(glideTargetY - glideStartY) * t * 0.001);
}

// The glide advances here, just before painting, so a gliding tile moves on when it is drawn.
void CMahjongTileGump::Draw(const GumpRect& rect) {
  StepGlide();
  CIconGump::Draw(rect);
}

// The player must be seated, and the tile must pass the board rule for view seat 1, the own seat.
// The rule is given the record's position, not the window's, so dragging the window about doesn't
// change the answer in mid-drag.
bool CMahjongTileGump::MayAct() const {
  CMahjongGame* game = GetMahjongGame();
  return tile && game && game->OwnSeated() &&
         MahjongTileCanStay(1, tile->orientation, tile->position, tile->id);
}

void CMahjongTileGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  if (!MayAct()) return;
  Press(px, py);
}

void CMahjongTileGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (!MayAct() || !pressed) return;
  if (px == dragAnchorX && py == dragAnchorY) return;
  DragBy(px, py);
  MahjongPosition p{int16_t(x), int16_t(y), 0};
  // MahjongPlaceTile may adjust p, and the adjusted spot is taken over only when it succeeds. On
  // failure the tile stays where the pointer dragged it, so it can be carried across places where
  // it may not lie.
  if (MahjongPlaceTile(1, tile->orientation, p, tile->id)) {
    x = p.x;
    y = p.y;
  }
}

void CMahjongTileGump::HandleLeftButtonUp(int32_t, int32_t) {
  // The pointer goes back whether or not the player may act: a piece that
  // kept it would take every later click of the client.
  const bool activate = Release();
  SetCapturedGump(nullptr);
  if (!MayAct()) return;
  CMahjongGame* game = GetMahjongGame();
  if (activate) {
    Activate(0, 0);
    return;
  }
  MahjongPosition p{int16_t(x), int16_t(y), 0};
  if (!MahjongPlaceTile(1, tile->orientation, p, tile->id)) return;
  x = p.x;
  y = p.y;
  // A drop on the old spot sends nothing. The drag had raised the tile, though, so the stacking
  // order is restored instead.
  if (p.x != tile->position.x || p.y != tile->position.y) game->MoveTileTo(tile->id, p);
  else game->RestackGumps();
}

// Seat and position were checked by HandleLeftButtonUp before it calls this; here the pointers
// alone are guarded.
void CMahjongTileGump::Activate(int32_t, int32_t) {
  CMahjongGame* game = GetMahjongGame();
  if (!tile || !game) return;
  BringToFront(1);
  game->FlipTile(tile->id);
}

// Turns the tile. The pointer capture is let go before the permission check, so a refused click
// doesn't leave the capture with this window.
void CMahjongTileGump::HandleRightButtonUp(int32_t, int32_t) {
  SetCapturedGump(nullptr);
  if (!MayAct()) return;
  GetMahjongGame()->RotateTile(tile->id);
  BringToFront(1);
}

// ---- the dealer indicator ----------------------------------------------------------------

namespace {
// Gate for moving either indicator. It is asked on each event rather than once, because the
// player's standing can change while a table is open.
bool InCharge() {
  CMahjongGame* game = GetMahjongGame();
  return game && game->OwnInCharge();
}
}  // namespace

CMahjongDealerIndicatorGump::CMahjongDealerIndicatorGump(MahjongDealerIndicator* d)
    : indicator(d) {
  debugName = "mahjong dealer indicator gump";
  indicator->window = this;
  Redraw();
}

CMahjongDealerIndicatorGump::~CMahjongDealerIndicatorGump() {
  if (indicator) indicator->window = nullptr;
}

// Unlike a tile, the indicator jumps straight to the record's position with no glide.
void CMahjongDealerIndicatorGump::Redraw() {
  if (!indicator) return;
  x = indicator->position.x;
  y = indicator->position.y;
  // One art per seat: seat 2 uses 11302. The mask keeps the number within the four arts.
  const int32_t art = kDealerArt + (indicator->seat & 3);
  const int32_t w = GumpArtWidth(art), h = GumpArtHeight(art);
  const bool across = indicator->orientation == 0 || indicator->orientation == 2;
  Paint(art, (indicator->orientation + 3) % 4, across ? h : w, across ? w : h);
}

void CMahjongDealerIndicatorGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  if (InCharge()) Press(px, py);
}

void CMahjongDealerIndicatorGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (!InCharge() || !pressed || !indicator) return;
  if (px == dragAnchorX && py == dragAnchorY) return;
  DragBy(px, py);
  MahjongPosition p{int16_t(x), int16_t(y), 0};
  // Snaps with the unturned size of 40 by 20 and a grid step of 1. The result is not tested: p is
  // applied either way, and tile placement rules such as MahjongPlaceTile are not asked.
  MahjongSnapToBoard(indicator->orientation, 40, 20, 1, 1, p);
  x = p.x;
  y = p.y;
}

void CMahjongDealerIndicatorGump::HandleLeftButtonUp(int32_t, int32_t) {
  // As for tiles: the pointer is let go even when nothing may happen.
  const bool activate = Release();
  SetCapturedGump(nullptr);
  if (!InCharge() || !indicator) return;
  CMahjongGame* game = GetMahjongGame();
  if (activate) {
    Activate(0, 0);
    return;
  }
  MahjongPosition p{int16_t(x), int16_t(y), 0};
  MahjongSnapToBoard(indicator->orientation, 40, 20, 1, 1, p);
  x = p.x;
  y = p.y;
  // A message goes out only for a real change of place; otherwise the order disturbed by the drag
  // is put back.
  if (p.x != indicator->position.x || p.y != indicator->position.y)
    game->MoveDealerIndicatorTo(p);
  else
    game->RestackGumps();
}

// Reached from the button release, which has already checked that the player is in charge.
void CMahjongDealerIndicatorGump::Activate(int32_t, int32_t) {
  if (CMahjongGame* game = GetMahjongGame()) game->AdvanceDealerSeat();
}

void CMahjongDealerIndicatorGump::HandleRightButtonUp(int32_t, int32_t) {
  SetCapturedGump(nullptr);
  if (!InCharge()) return;
  GetMahjongGame()->RotateDealerIndicator();
}

CWideString& CMahjongDealerIndicatorGump::GetToolTipString(CWideString& result, int32_t,
                                                            int32_t) {
  // Seat 1 gives text 1062710, seat 2 gives 1062711, seat 3 gives 1062712 and seat 0 wraps to
  // 1062713. A failed lookup empties the result, so no earlier text is left in it.
  if (!indicator || !LookupGumpText(TooltipNumber(indicator->seat), result))
    result.AssignWide(u"");
  return result;
}

// ---- the wall-break indicator ----------------------------------------------------------

CMahjongWallBreakIndicatorGump::CMahjongWallBreakIndicatorGump(MahjongWallBreakIndicator* w)
    : indicator(w) {
  debugName = "mahjong wall break indicator gump";
  indicator->window = this;
  Redraw();
}

CMahjongWallBreakIndicatorGump::~CMahjongWallBreakIndicatorGump() {
  if (indicator) indicator->window = nullptr;
}

// This piece has no orientation, so it is painted without turning.
void CMahjongWallBreakIndicatorGump::Redraw() {
  if (!indicator) return;
  x = indicator->position.x;
  y = indicator->position.y;
  Paint(kWallBreakArt, 0, GumpArtWidth(kWallBreakArt), GumpArtHeight(kWallBreakArt));
}

// Anyone may press and raise this piece; moving it is checked separately in the mouse-move and
// release handlers.
void CMahjongWallBreakIndicatorGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  BringToFront(1);
  Press(px, py);
}

void CMahjongWallBreakIndicatorGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (!InCharge() || !pressed) return;
  if (px == dragAnchorX && py == dragAnchorY) return;
  DragBy(px, py);
  MahjongPosition p{int16_t(x), int16_t(y), 0};
  MahjongSnapToBoard(0, 25, 25, 1, 1, p);
  x = p.x;
  y = p.y;
}

void CMahjongWallBreakIndicatorGump::HandleLeftButtonUp(int32_t, int32_t) {
  const bool activate = Release();
  SetCapturedGump(nullptr);
  // The double click is handled before the check for being in charge, because it merely raises the
  // window and changes nothing in the game.
  if (activate) {
    Activate(0, 0);
    return;
  }
  if (!InCharge() || !indicator) return;
  MahjongPosition p{int16_t(x), int16_t(y), 0};
  MahjongSnapToBoard(0, 25, 25, 1, 1, p);
  x = p.x;
  y = p.y;
  CMahjongGame* game = GetMahjongGame();
  if (p.x != indicator->position.x || p.y != indicator->position.y) game->SendWallBreakMove(p);
  else game->RestackGumps();
}

void CMahjongWallBreakIndicatorGump::Activate(int32_t, int32_t) { BringToFront(1); }

void CMahjongWallBreakIndicatorGump::HandleRightButtonUp(int32_t, int32_t) {
  SetCapturedGump(nullptr);
  BringToFront(1);
}

// ---- dice ---------------------------------------------------------------------------------

CMahjongDiceGump::CMahjongDiceGump(int32_t px, int32_t py, int32_t count)
    : callback(&CMahjongDiceGump::RollLocally), values(size_t(std::max(count, 0)), 1) {
  debugName = "dice gump";
  x = px;
  y = py;
  Redraw();
}

// Ignores an index outside the dice. With redraw false a caller can set several dice and paint
// once, as the board does. The value is stored unchecked; Redraw leaves out faces it can't show.
void CMahjongDiceGump::SetDie(int32_t index, int32_t value, bool redraw) {
  if (index < 0 || size_t(index) >= values.size()) return;
  values[size_t(index)] = value;
  if (redraw) Redraw();
}

void CMahjongDiceGump::Redraw() {
  const int32_t dw = GumpArtWidth(kDiceArt), dh = std::max(GumpArtHeight(kDiceArt), 1);
  // Two dice of width 30 need 60 pixels, rounded up to 64. The minimum of 8 keeps the image
  // non-empty when there are no dice or the art has no width.
  const int32_t w = std::max(RoundUp8(dw * int32_t(values.size())), 8);
  GumpImage* image = SetFrameImage(0, w, dh);
  width = w;
  height = dh;
  rowStride = w;
  if (!image) return;
  for (size_t i = 0; i < values.size(); ++i) {
    // A value outside 1..6 shows no face rather than an unrelated art.
    if (values[i] < 1 || values[i] > 6) continue;
    // Die value 1 uses art 11280 and value 6 uses 11285, hence the -1.
    DrawGumpClipped(SpanCopy, kDiceArt - 1 + values[i], {0, 0, w, dh}, int32_t(i) * dw, 0,
                    image->pixels.data(), w, dh);
  }
}

// The default callback, which rolls each die to 1..6 on this client alone. The board replaces it
// with RollAtTable, where the roll is left to the server.
void CMahjongDiceGump::RollLocally(CMahjongDiceGump* dice) {
  for (int32_t& v : dice->values) v = RandomBelow(6) + 1;
  dice->Redraw();
}

void CMahjongDiceGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  BringToFront(1);
  Press(px, py);
}

// No seat is needed to move the dice, and their new place is not sent: it matters to this client's
// view alone.
void CMahjongDiceGump::HandleLeftButtonUp(int32_t, int32_t) {
  const bool activate = Release();
  SetCapturedGump(nullptr);
  if (activate) Activate(0, 0);
}

void CMahjongDiceGump::Activate(int32_t, int32_t) {
  BringToFront(1);
  if (callback) callback(this);
}

void CMahjongDiceGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  // Like every icon window the dice follow the pointer from the press on,
  // not only once a held press has become a drag.
  if (!pressed) return;
  DragBy(px, py);
  ClampToParent();
}

void CMahjongDiceGump::HandleRightButtonUp(int32_t, int32_t) {
  SetCapturedGump(nullptr);
  BringToFront(1);
}

namespace {
// The dice window is not touched here. The faces come later from the model's two dice values, when
// the board redraws.
void RollAtTable(CMahjongDiceGump*) { SendMahjongDiceRoll(); }
}  // namespace

// ---- the chips ------------------------------------------------------------------------------

CMahjongScoreDragGump::CMahjongScoreDragGump(uint32_t serial, uint32_t value)
    : gameSerial(serial), amount(value) {
  debugName = "mahjong score drag gump";
  const int32_t cw = GumpArtWidth(kChipArt), ch = std::max(GumpArtHeight(kChipArt), 1);
  // Room for three chips side by side, rounded up to a multiple of 8: chips 20 wide need 60 pixels
  // and get 64.
  const int32_t w = std::max(RoundUp8(3 * cw), 8);
  if (GumpImage* image = SetFrameImage(0, w, ch)) {
    for (int32_t k = 0; k < 3; ++k)
      DrawGumpClipped(SpanCopy, kChipArt, {0, 0, w, ch}, k * cw, 0, image->pixels.data(), w, ch);
  }
  width = w;
  height = ch;
  rowStride = w;
}

CMahjongScoreDragGump::~CMahjongScoreDragGump() = default;

void CMahjongScoreDragGump::HandleLeftButtonDown(int32_t px, int32_t py) { Press(px, py); }

void CMahjongScoreDragGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (pressed) DragBy(px, py);
}

// Drops the chips. They are used up whatever happens: a drop outside the other seats' regions
// sends nothing, and the window is deleted all the same.
void CMahjongScoreDragGump::HandleLeftButtonUp(int32_t px, int32_t py) {
  Release();
  SetCapturedGump(nullptr);
  // The table may have closed, or another one opened, since the drag began.
  CMahjongGame* game = GetMahjongGame();
  CMahjongBoardGump* board = GetMahjongBoard();
  if (game && board && game->serial == gameSerial) {
    // The pointer arrives relative to the chips, while the regions are laid out in board
    // coordinates, so the point goes through the screen to reach the board's frame.
    int32_t sx = px, sy = py;
    LocalToScreen(sx, sy);
    board->ScreenToLocal(sx, sy);
    const int32_t seat = MahjongTargetSeat(FindMahjongRegion({int16_t(sx), int16_t(sy), 0}));
    if (seat >= 0) game->SendScoreTransfer(uint8_t(seat), amount);
  }
  delete this;
}

// The right button cancels the transfer without sending anything.
void CMahjongScoreDragGump::HandleRightButtonUp(int32_t, int32_t) {
  SetCapturedGump(nullptr);
  delete this;
}

// ---- the score amount ----------------------------------------------------------------------

CMahjongScoreStackGump::CMahjongScoreStackGump(int32_t px, int32_t py, uint32_t ownScore)
    : CStackGump(px, py, nullptr) {
  debugName = "mahjong score stack gump";
  amount = 0;
  // The selector counts in signed numbers, so a score of 3,000,000,000 is cut to 2,147,483,647
  // instead of turning negative.
  maximum = int32_t(std::min<uint32_t>(ownScore, INT32_MAX));
  text.assign(1, '0');  // (a literal assignment trips a false -Wrestrict at -O3)
  if (slider) slider->SetPosition(0, maximum);
  Redraw();
}

void CMahjongScoreStackGump::Accept() {
  // The amount is copied out before the selector is deleted, and the board is looked up afresh
  // afterwards, since the table may have closed while the selector was open. StartScoreDrag
  // ignores an amount of 0.
  const uint32_t taken = uint32_t(std::max(amount, 0));
  ForgetCapturedGump(this);
  delete this;  // nothing of the selector is touched below
  if (CMahjongBoardGump* board = GetMahjongBoard()) board->StartScoreDrag(taken);
}

// ---- the journal view ----------------------------------------------------------------------

namespace {
// The owner is checked for being alive and for being a mahjong journal before the cast, because
// the callback receives just a general window pointer.
void OnJournalEnd(CGump* owner) {
  if (owner && IsValidObject(owner) && owner->IsMahjongJournalGump())
    static_cast<CMahjongJournalGump*>(owner)->JumpToEnd();
}
// Returns null for an index outside the journal, which lets the callers treat such an entry as
// empty text of height 0.
const JournalEntry* JournalEntryAt(int32_t index) {
  const auto& list = JournalEntries();
  if (index < 0 || size_t(index) >= list.size()) return nullptr;
  return &*std::next(list.begin(), index);
}
}  // namespace

CMahjongJournalGump::CMahjongJournalGump(CMahjongBoardGump* b) : board(b) {
  debugName = "text gump";
  x = 170;
  y = 170;
  width = 336;
  height = 330;
  rowStride = 336;
  // The art answers the hit test; the image holds only the lines.
  artId = 2080;
  SetFrameImage(0, 336, 330);
  SetFrameImage(1, 336, 330);
  // The text area leaves 15 pixels free on each side of the 336 by 330 window: 336 - 15 is 321 and
  // 330 - 15 is 315.
  viewLeft = 15;
  viewTop = 15;
  viewRight = 321;
  viewBottom = 315;
  const int32_t th = GumpArtHeight(kThumbArt);
  thumb = new CThumbGump(302, 15, 1, 330 - th, this, kThumbArt);
  thumb->Link(this, false);
  endButton = new CButtonGump(305, 330 - th, 0, CButtonGump::kToggle, 0, &OnJournalEnd, 0, kEndArt, 0);
  endButton->Link(this, false);
  firstShown = 0;
  hiddenPixels = 0;
  // This must come after the thumb and the end button exist, because it places the one while the
  // other holds the pinned state.
  ScrollToEnd();
}

// With the end button gone the view counts as not pinned, so it follows new lines.
bool CMahjongJournalGump::Pinned() const {
  return endButton && IsValidObject(endButton) && endButton->State() != 0;
}

void CMahjongJournalGump::SetPinned(bool on) {
  if (endButton && IsValidObject(endButton)) endButton->SetState(on ? 1 : 0);
}

int32_t CMahjongJournalGump::EntryCount() const { return int32_t(JournalCount()); }

// Wide entries give an empty view, since this interface returns narrow text. The view refers to
// the entry's own storage and must not be kept beyond the entry.
std::string_view CMahjongJournalGump::EntryText(int32_t index) const {
  const JournalEntry* e = JournalEntryAt(index);
  return e && !e->wide ? std::string_view(e->text) : std::string_view();
}

int32_t CMahjongJournalGump::EntryHeight(int32_t index) const {
  const JournalEntry* e = JournalEntryAt(index);
  return e ? JournalEntryHeight(*e, WrapWidth()) : 0;
}

void CMahjongJournalGump::ScrollToEnd() {
  ScrollJournalViewToEnd(*this);
  Refresh();
}

void CMahjongJournalGump::Refresh() {
  if (thumb && IsValidObject(thumb)) thumb->PositionFromTextLines();
  DrawJournalViewLines(*this, *this);
}

void CMahjongJournalGump::JumpToEnd() {
  if (!Pinned()) ScrollToEnd();
}

// Lines are redrawn even when the view is pinned: the thumb's place depends on the journal's
// content, though the view itself isn't sent to the end.
void CMahjongJournalGump::OnJournalChanged() {
  if (!Pinned()) ScrollJournalViewToEnd(*this);
  Refresh();
}

void CMahjongJournalGump::HandleThumbMove(int32_t position, int32_t range, CGump*) {
  SetPinned(true);
  SetJournalViewFromThumb(*this, position, range);
  // Draws the lines without calling Refresh, which would reposition the very thumb the player is
  // dragging.
  DrawJournalViewLines(*this, *this);
}

void CMahjongJournalGump::PageAt(int32_t px, int32_t py) {
  // With a width of 336 the column runs from x 288 to 311, both included, and from the top to the
  // bottom of the text area.
  if (px < width - 48 || px > width - 25 || py < viewTop || py > viewBottom) return;
  if (JournalCount() == 0 || !thumb || !IsValidObject(thumb)) return;
  SetPinned(true);
  PageJournalView(*this, *thumb, py);
  DrawJournalViewLines(*this, *this);
}

void CMahjongJournalGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  click.Press(px, py);
  // Starting at 1 lets the very next tick reach 2 and page at once. The count then returns to 0,
  // so the following page takes two ticks.
  pressTicks = 1;
}

void CMahjongJournalGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  SetCursorKind(0);
  if (!click.pressed) return;
  // More than 4 pixels on either axis turns the press into a drag, so it can't become half of a
  // double click. Smaller movements still move the table.
  if (click.clickState == 1 &&
      (std::abs(px - click.pressX) > 4 || std::abs(py - click.pressY) > 4)) {
    click.dragging = 1;
    click.clickState = 0;
  }
  // Dragging the journal moves the whole board, and the journal goes along as its child.
  if (board) board->MoveBy(px - click.pressX, py - click.pressY, 1, nullptr, 1);
}

void CMahjongJournalGump::HandleLeftButtonUp(int32_t, int32_t) {
  const bool doubleClick = click.Release();
  SetCapturedGump(nullptr);
  if (doubleClick && minimized) Restore();
}

void CMahjongJournalGump::HandleMouseTick() {
  // A held press pages on the first tick after it and every second one.
  if (click.pressed && ++pressTicks >= 2) {
    pressTicks = 0;
    // The handle tells whether this window still exists after paging; if it doesn't, the click
    // state below must not be touched.
    GumpHandle self(this);
    PageAt(click.pressX, click.pressY);
    if (!self.Get()) return;
  }
  click.Tick();
}
void CMahjongJournalGump::HandleMouseOver(int32_t, int32_t) { TableCursorRule(); }

void CMahjongJournalGump::HandleRightButtonUp(int32_t px, int32_t py) {
  SetCapturedGump(nullptr);
  if (board) board->HandleRightButtonUp(px, py);
}

// ---- the board ------------------------------------------------------------------------------

CMahjongBoardGump::CMahjongBoardGump(uint32_t serial) {
  debugName = "mahjong board gump";
  // Registered first, because the panel and the pieces built below look up the table through the
  // global functions.
  g_Board = this;
  x = 5;
  y = 32;
  width = kMahjongBoardSize;
  height = kMahjongBoardSize;
  // The model must exist before the panel, whose Dock asks it whether the player is in charge, and
  // before CreatePieces, which walks its records.
  model = new CMahjongGame(serial);
  model->board = this;
  journal = new CMahjongJournalGump(this);
  journal->Link(this);
  panel = new CMahjongPlayerPanelGump(this);
  auto* box = new CToggleControlGump(495, 643, 0, 11400, 11410, 0, 0, "", 0, 0, 0);
  box->toolTipNumber = 1062707;
  box->Link(this);
  ownFlagBox = box;
  CreatePieces();
  Redraw();
}

// Takes down everything the table owns. The global pointer is cleared early, so windows destroyed
// along the way find no table or game.
CMahjongBoardGump::~CMahjongBoardGump() {
  EndTableTargeting();
  if (g_Board == this) g_Board = nullptr;
  // Both links are cut before the delete, because the panel's destructor would otherwise delete
  // this board a second time.
  if (panel) {
    CMahjongPlayerPanelGump* p = panel;
    panel = nullptr;
    p->board = nullptr;
    delete p;
  }
  delete dice;
  dice = nullptr;
  // A model still attached means the table is being left from this side, so the server is told
  // while the model exists. After CloseMahjongGame the pointer is null and nothing is sent.
  if (CMahjongGame* m = model) {
    model = nullptr;
    m->SendLeave();
    m->board = nullptr;
    delete m;
  }
  journal = nullptr;
}

void CMahjongBoardGump::CreatePieces() {
  // The windows hold plain pointers to the records. That works because the vector stores
  // unique_ptrs: sorting it moves the pointers and leaves the records at their addresses.
  for (auto& t : model->tiles) (new CMahjongTileGump(t.get()))->Link(this);
  dice = new CMahjongDiceGump(515, 530, 2);
  dice->callback = &RollAtTable;
  dice->toolTipNumber = 1062769;
  dice->Link(this);
  dealerWindow = new CMahjongDealerIndicatorGump(&model->dealer);
  dealerWindow->Link(this);
  wallBreakWindow = new CMahjongWallBreakIndicatorGump(&model->wallBreak);
  wallBreakWindow->toolTipNumber = 1062770;
  wallBreakWindow->Link(this);
}

void CMahjongBoardGump::Redraw() {
  DrawBoard();
  if (!model) return;
  if (dice) {
    // The first die is set without painting, so the pair is painted once, with both new values.
    dice->SetDie(0, model->firstDie, false);
    dice->SetDie(1, model->secondDie, true);
  }
  if (panel) {
    for (int32_t i = 0; i < 2; ++i)
      if (CToggleControlGump* b = panel->optionBox[i]) {
        // Box i shows option bit i: options of 2 clear the first box and check the second.
        b->checked = uint8_t((model->GetOptions() >> i) & 1);
        b->Redraw();
      }
  }
  if (const MahjongPlayerRecord* own = model->FindOwnPlayer(); own && ownFlagBox) {
    ownFlagBox->checked = uint8_t(own->flags & 1);
    ownFlagBox->Redraw();
  }
}

std::u16string CMahjongBoardGump::SeatScoreText(uint8_t seat) const {
  const MahjongPlayerRecord* p = model ? model->FindPlayerAtSeat(seat) : nullptr;
  // The own score at view seat 1 is shown whenever the player is seated. Any other score needs
  // option bit 0, and so does seat 1 for someone who merely watches.
  if (p && ((seat == 1 && model->OwnSeated()) || (model->GetOptions() & 1))) {
    char buffer[16];
    // The score is printed as a signed number, so 0xFFFFFFFF appears as -1. The longest result has
    // 11 characters and fits the buffer with its terminator.
    std::snprintf(buffer, sizeof buffer, "%d", int32_t(p->score));
    return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
  }
  return u"----";
}

std::u16string CMahjongBoardGump::SeatNameText(uint8_t seat) const {
  const MahjongPlayerRecord* p = model ? model->FindPlayerAtSeat(seat) : nullptr;
  if (!p || p->serial == 0) return u"[---]";
  // Bytes widen by zero extension, bracketed or not.
  std::u16string name;
  for (const char* c = p->name; *c && c < p->name + sizeof p->name; ++c)
    name.push_back(char16_t(static_cast<unsigned char>(*c)));
  if (p->nameFlags & 1) return name.empty() ? u"[???]" : u"[" + name + u"]";
  return name.empty() ? u"???" : name;
}

// The rectangle of the three chips in front of the own seat, edges included. With chips of 20 by
// 10 and a board art height of 670 it covers x 235 to 294 and y 508 to 517. It must match where
// DrawBoard paints the bottom row.
bool CMahjongBoardGump::InOwnChipArea(int32_t px, int32_t py) const {
  const int32_t cw = GumpArtWidth(kChipArt), ch = GumpArtHeight(kChipArt);
  const int32_t H = GumpArtHeight(kBoardArt);
  return px >= 235 && px <= 3 * cw + 234 && py >= H - ch - 152 && py <= H - 153;
}

void CMahjongBoardGump::DrawBoard() {
  const int32_t stride = RoundUp8(kMahjongBoardSize);
  GumpImage* image = SetFrameImage(0, stride, kMahjongBoardSize);
  rowStride = stride;
  if (!image) return;
  uint16_t* px = image->pixels.data();
  const GumpRect all{0, 0, stride, kMahjongBoardSize};
  DrawGumpClipped(SpanCopyTransparent, kBoardArt, all, 0, 0, px, stride, kMahjongBoardSize);
  const int32_t W = GumpArtWidth(kBoardArt), H = GumpArtHeight(kBoardArt);
  const int32_t cw = GumpArtWidth(kChipArt), ch = GumpArtHeight(kChipArt);
  for (int32_t k = 0; k < 3; ++k) {
    // The top and right rows are placed from the far edge, so their offsets count down from three
    // chips. With chips 20 wide and a board width of 670, the top row starts at x 374, 394 and
    // 414.
    const int32_t n = 3 - k;
    DrawGumpRotated(SpanCopyTransparent, kChipArt, all, 235 + k * cw, H - ch - 152, px, stride,
                    kMahjongBoardSize, 0);
    DrawGumpRotated(SpanCopyTransparent, kChipArt, all, W - 236 - n * cw, 152, px, stride,
                    kMahjongBoardSize, 2);
    DrawGumpRotated(SpanCopyTransparent, kChipArt, all, 152, 235 + k * cw, px, stride,
                    kMahjongBoardSize, 3);
    DrawGumpRotated(SpanCopyTransparent, kChipArt, all, W - ch - 153, H - 236 - n * cw, px,
                    stride, kMahjongBoardSize, 1);
  }
  if (!AreUnicodeFontsLoaded()) LoadUnicodeFonts();
  // Without fonts or a model, the board and chips are still painted and just the labels are
  // missing.
  if (!AreUnicodeFontsLoaded() || !model) return;
  // The selected font is shared state, so the earlier choice is put back once the labels are done.
  const int32_t oldFont = GetUnicodeFontIndex();
  SelectUnicodeFont(2);
  for (uint8_t i = 0; i < 4; ++i) {
    const MahjongPlayerRecord* p = model->FindPlayerAtSeat(i);
    const std::u16string score = SeatScoreText(i), name = SeatNameText(i);
    int32_t sw = 0, e = 0, third = 0, nw = 0, nh = 0;
    MeasureUnicodeText(score, sw, e, third);
    MeasureUnicodeText(name, nw, nh, third);
    // A score with no measured height would give an empty strip, so that seat gets no label.
    if (e <= 0) continue;
    // Each label is painted upright into its own strip and turned afterwards. The score starts at
    // the left and the name ends at the right edge: a name 50 wide starts at x 127.
    GumpImage strip(kStripWidth, uint16_t(std::min(e, 200)));
    const GumpRect clip{0, 0, kStripWidth, strip.height};
    DrawUnicodeText(strip.pixels.data(), kStripWidth, score, 0, 0, 0x7BDE, clip);
    DrawUnicodeText(strip.pixels.data(), kStripWidth, name, kStripWidth - nw, 0,
                    p && p->state == 1 ? 0x7FE0 : 0x7BDE, clip);
    int32_t sx = 0, sy = 0;
    // Seat 1 lies at the bottom and is not turned, seat 0 is on the left with 3 quarter turns,
    // seat 2 on the right with 1 and seat 3 at the top with 2. The 413 equals 236 plus the strip's
    // 177.
    switch (i) {
      case 0: sx = 152; sy = 4 * cw + 234; break;
      case 1: sx = 4 * cw + 234; sy = H - e - 152; break;
      case 2: sx = W - e - 152; sy = H - 4 * cw - 413; break;
      default: sx = W - 4 * cw - 413; sy = 152; break;
    }
    BlitImageRotated(SpanCopyTransparent, strip.pixels.data(), all, kStripWidth, strip.height, sx,
                     sy, px, stride, kMahjongBoardSize, (i + 3) % 4);
  }
  SelectUnicodeFont(oldFont);
}

void CMahjongBoardGump::AskClose() {
  SetCapturedGump(nullptr);
  // While the question is open, another right click adds no second one. The answer arrives in
  // HandleCommand.
  if (closeBox.Get()) return;
  CWideString text;
  GetClilocString(text, 1062694);
  const char16_t* t = text.CStr();
  closeBox = new CMessengerConfirmGump(this, 215, 260, 240, 140, 0, t ? t : u"", 0);
}

void CMahjongBoardGump::OpenScoreAmount() {
  if (!model) return;
  const MahjongPlayerRecord* own = model->FindOwnPlayer();
  if (!own) return;
  int32_t mx = 0, my = 0;
  GetMousePosition(mx, my);
  auto* selector = new CMahjongScoreStackGump(mx, my, own->score);
  selector->Link(nullptr);
  // It follows the pointer, centred, until the button comes up.
  selector->x = mx - selector->width / 2;
  selector->y = my - selector->height / 2;
  // The selector is made to look as if it had been pressed at its centre, and it takes the pointer
  // over from the board in the middle of the drag.
  selector->pressPointX = selector->width / 2;
  selector->pressPointY = selector->height / 2;
  selector->held = 1;
  SetCapturedGump(selector);
}

void CMahjongBoardGump::StartScoreDrag(uint32_t amount) {
  if (amount == 0 || !model) return;
  int32_t mx = 0, my = 0;
  GetMousePosition(mx, my);
  auto* drag = static_cast<CMahjongScoreDragGump*>(model->scoreDragWindow.Get());
  if (!drag) {
    drag = new CMahjongScoreDragGump(model->serial, amount);
    drag->Link(nullptr);
    model->scoreDragWindow = drag;
  } else {
    drag->BringToFront(0);
  }
  drag->x = mx - drag->width / 2;
  drag->y = my - drag->height / 2;
  // The chips start as if already held at their centre, so they follow the pointer without a new
  // press and the next button release drops them.
  drag->dragAnchorX = drag->width / 2;
  drag->dragAnchorY = drag->height / 2;
  drag->pressed = 1;
  drag->dragged = 1;
  SetCapturedGump(drag);
}

void CMahjongBoardGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  if (parent) parent->BringToFront(0);
  else BringToFront(0);
  click.Press(px, py);
}

void CMahjongBoardGump::HandleMouseTick() { click.Tick(); }

void CMahjongBoardGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  if (!click.pressed) return;
  // A press that began on the own chips of a seated player doesn't move the table. Past 4 pixels
  // on either axis it opens the amount selector; up to that it does nothing.
  if (InOwnChipArea(click.pressX, click.pressY) && model && model->OwnSeated()) {
    if (std::abs(px - click.pressX) > 4 || std::abs(py - click.pressY) > 4) {
      // Cleared before the selector takes the capture, because the button release will then go to
      // the selector and not to the board.
      click.pressed = 0;
      OpenScoreAmount();
    }
    return;
  }
  MoveBy(px - click.pressX, py - click.pressY, 1, nullptr, 1);
}

void CMahjongBoardGump::HandleLeftButtonUp(int32_t, int32_t) {
  click.pressed = 0;
  if (TargetingFlag && GetPendingTargetCallback()) {
    // The callback is fetched and the click and capture are reset before it runs, because it may
    // end the targeting or change the table. The seat callbacks ignore the object passed and read
    // the mouse position themselves.
    TargetCallback callback = GetPendingTargetCallback();
    click = MahjongClick{};
    SetCapturedGump(nullptr);
    callback(g_PlayerObject);
    return;
  }
  click.Release();
  SetCapturedGump(nullptr);
}

void CMahjongBoardGump::HandleRightButtonUp(int32_t, int32_t) { AskClose(); }

void CMahjongBoardGump::HandleMouseOver(int32_t, int32_t) { TableCursorRule(); }

CWideString& CMahjongBoardGump::GetToolTipString(CWideString& result, int32_t px, int32_t py) {
  // The tooltip belongs to the own chips; elsewhere on the board the text is emptied.
  if (!InOwnChipArea(px, py) || !LookupGumpText(1062709, result)) result.AssignWide(u"");
  return result;
}

void CMahjongBoardGump::HandleChildChanged(CGump* child) {
  if (child == ownFlagBox && model && model->OwnSeated())
    model->SendOwnFlag(ownFlagBox->checked != 0);
}

bool CMahjongBoardGump::HandleCommand(int32_t command, int32_t, int32_t) {
  // Command 0 closes the table only while the question is open; anything else is left alone.
  // Deleting the board with its model attached also sends the leave message.
  if (command != 0 || !closeBox.Get()) return true;
  closeBox.Reset();
  delete this;
  // The box went with the table: it must not delete itself again.
  return false;
}

void CMahjongBoardGump::BringToFront(int32_t fromChild) {
  CGump::BringToFront(fromChild);
  // The partner comes forward through the base operation, so neither
  // window calls back into the other.
  if (panel) panel->CGump::BringToFront(0);
}

// ---- the player panel ---------------------------------------------------------------------

namespace {

// The panel's commands ask again at the moment of the click, as the player may no longer be in
// charge by then.
CMahjongGame* GameInCharge() {
  CMahjongGame* game = GetMahjongGame();
  return game && game->OwnInCharge() ? game : nullptr;
}

void PanelCommand1(CGump*) {
  if (CMahjongGame* g = GameInCharge()) g->SendPanelCommand(12);
}
void PanelCommand2(CGump*) {
  if (CMahjongGame* g = GameInCharge()) g->SendPanelCommand(13);
}

// Runs when the player clicks a seat after StartTargeting. The pointer is converted to board
// coordinates and from there to a region and a seat. A spot that names no other seat sends
// nothing, but targeting ends all the same.
void TargetSeat(uint16_t sub) {
  CMahjongGame* game = GameInCharge();
  CMahjongBoardGump* board = GetMahjongBoard();
  if (!game || !board) return;
  int32_t mx = 0, my = 0;
  GetMousePosition(mx, my);
  board->ScreenToLocal(mx, my);
  const int32_t seat = MahjongTargetSeat(FindMahjongRegion({int16_t(mx), int16_t(my), 0}));
  if (seat >= 0) game->SendSeatCommand(sub, uint8_t(seat));
  EndTableTargeting();
}
void SeatTarget1(CWorldObject*) { TargetSeat(15); }
void SeatTarget2(CWorldObject*) { TargetSeat(16); }

// Arms the cursor and stores the callback; a later left-button release on the board runs it.
void StartTargeting(TargetCallback callback) {
  if (!GameInCharge()) return;
  ResetCursorForKind(39);
  SetTargetCursorOn();
  SetPendingTargetCallback(callback, 3);
}
void PanelCommand3(CGump*) { StartTargeting(&SeatTarget1); }
void PanelCommand4(CGump*) { StartTargeting(&SeatTarget2); }

}  // namespace

CMahjongPlayerPanelGump::CMahjongPlayerPanelGump(CMahjongBoardGump* b) : board(b) {
  debugName = "mahjong board gump";
  const int32_t w = std::max(GumpArtWidth(kPanelArt), 1), h = std::max(GumpArtHeight(kPanelArt), 1);
  const int32_t stride = RoundUp8(w);
  width = w;
  height = h;
  rowStride = stride;
  if (GumpImage* image = SetFrameImage(0, stride, h)) {
    DrawGumpClipped(SpanCopy, kPanelArt, {0, 0, stride, h}, 0, 0, image->pixels.data(), stride, h);
    const GumpRect clip{0, 0, stride, h};
    // These captions are painted into the background at the same heights, 430 and 470, as the two
    // option boxes created below, so both places must change together.
    for (const auto& [number, ly] : {std::pair{1062701, 430}, std::pair{1062703, 470}}) {
      CWideString text;
      GetClilocString(text, number);
      if (text.CStr()) DrawUnicodeText(image->pixels.data(), stride, text.CStr(), 60, ly, 1, clip);
    }
  }
  struct Row {
    int32_t y, caption, tip;
    ButtonCallback action;
  };
  static constexpr Row kRows[4] = {{80, 1062700, 1062768, &PanelCommand1},
                                   {120, 1062702, 1062767, &PanelCommand2},
                                   {160, 1062705, 1062765, &PanelCommand3},
                                   {200, 1062706, 1062766, &PanelCommand4}};
  for (int32_t i = 0; i < 4; ++i) {
    auto* button = new CCaptionButtonGump(19, kRows[i].y, 0, CButtonGump::kPush, 0, kRows[i].action,
                                          11390, 11392, 0);
    button->SetCaptionCliloc(kRows[i].caption);
    button->SetCaptionColor(0x7BDE);
    button->toolTipNumber = kRows[i].tip;
    button->Link(this);
    buttons[i] = button;
  }
  // The order matters: a box's index is also the option bit it shows and sets.
  static constexpr int32_t kBoxY[2] = {430, 470}, kBoxTip[2] = {1062764, 1062708};
  for (int32_t i = 0; i < 2; ++i) {
    auto* box = new CToggleControlGump(25, kBoxY[i], 0, 9720, 9723, 0, 0, "", 0, 0, 0);
    box->toolTipNumber = kBoxTip[i];
    box->Link(this);
    optionBox[i] = box;
  }
  // Linked at the top level rather than under the board, which is why position, visibility and
  // stacking are kept in step by hand.
  Link(nullptr);
  Dock();
}

// Deleting the panel takes the table with it. The board's pointer to the panel is cleared first,
// so the board's destructor doesn't delete the panel again.
CMahjongPlayerPanelGump::~CMahjongPlayerPanelGump() {
  EndTableTargeting();
  if (CMahjongBoardGump* b = board) {
    board = nullptr;
    b->panel = nullptr;
    delete b;
  }
}

// Sets visibility and position together. For a board at (5,32) and 670 wide the panel stands at
// (675,32).
void CMahjongPlayerPanelGump::Dock() {
  CMahjongGame* game = GetMahjongGame();
  visible = game && game->OwnInCharge() ? 1 : 0;
  if (board) {
    x = board->x + board->width;
    y = board->y;
  }
}

void CMahjongPlayerPanelGump::SaveBackground(const GumpRect& rect) {
  // Docks before the background is saved, so the area saved is the one at the panel's current
  // place beside the board.
  Dock();
  CGump::SaveBackground(rect);
}

void CMahjongPlayerPanelGump::HandleLeftButtonDown(int32_t px, int32_t py) {
  if (parent) parent->BringToFront(0);
  else BringToFront(0);
  click.Press(px, py);
}

void CMahjongPlayerPanelGump::HandleLeftButtonUp(int32_t, int32_t) {
  click.Release();
  SetCapturedGump(nullptr);
}

void CMahjongPlayerPanelGump::HandleCapturedMouseMove(int32_t px, int32_t py) {
  // Dragging the panel moves the board; the panel itself follows through Dock.
  if (click.pressed && board) board->MoveBy(px - click.pressX, py - click.pressY, 1, nullptr, 1);
}

void CMahjongPlayerPanelGump::HandleRightButtonUp(int32_t px, int32_t py) {
  if (board) board->HandleRightButtonUp(px, py);
  SetCapturedGump(nullptr);
}

void CMahjongPlayerPanelGump::HandleMouseOver(int32_t, int32_t) { TableCursorRule(); }

void CMahjongPlayerPanelGump::HandleChildChanged(CGump* child) {
  CMahjongGame* game = GetMahjongGame();
  if (!game) return;
  for (int32_t i = 0; i < 2; ++i)
    if (child == optionBox[i]) game->SetOption(i, optionBox[i]->checked != 0);
}

// The mirror of the board's version: raising the panel also raises the board, again through the
// base operation so the two don't call each other without end.
void CMahjongPlayerPanelGump::BringToFront(int32_t fromChild) {
  CGump::BringToFront(fromChild);
  if (board) board->CGump::BringToFront(0);
}
