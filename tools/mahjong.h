// The mahjong table: packet 0xDA, the game model with its seat rotation,
// the board geometry, and the table's windows.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ui/gump.h"
#include "view/journal.h"
#include "windows/icon_gump.h"
#include "windows/journal_gump.h"
#include "windows/stack.h"

void HandleMahjongPacket(std::span<const uint8_t> packet);

// ---- geometry (view frame: the own seat at the bottom) ----------------------

inline constexpr int32_t kMahjongBoardSize = 670;

struct MahjongPosition {
  int16_t x = 0, y = 0, z = 0;
  friend bool operator==(const MahjongPosition&, const MahjongPosition&) = default;
};
// An inclusive rectangle; z1 and z2 are always 0.
struct MahjongRegion {
  int16_t x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
};
inline constexpr int32_t kMahjongRegionCount = 14;
inline constexpr uint8_t kMahjongNoRegion = 255;
const MahjongRegion& MahjongRegionAt(int32_t index);
void InitMahjongRegions();

uint8_t FindMahjongRegion(MahjongPosition point);
// The view seat a region belongs to, -1 for the centre, the board or none.
int32_t MahjongRegionSeat(uint8_t region);
// The other seat that a score drop or a seat target names: regions 4 and 8
// seat 0, 6 and 10 seat 2, 7 and 11 seat 3; -1 otherwise.
int32_t MahjongTargetSeat(uint8_t region);
MahjongPosition MahjongPieceExtent(uint8_t orientation, int16_t w, int16_t h);
MahjongPosition MahjongTileExtent(uint8_t orientation);
MahjongPosition MahjongTileFarCorner(MahjongPosition position, uint8_t orientation);
bool MahjongRangesOverlap(uint16_t a1, uint16_t a2, uint16_t b1, uint16_t b2);
bool MahjongTileOverlapsRect(MahjongPosition position, uint8_t orientation,
                             const MahjongRegion& region);
bool MahjongTileInsideRect(MahjongPosition position, uint8_t orientation,
                           const MahjongRegion& region);
uint8_t MahjongStackHeight(uint8_t excludedId, uint8_t orientation, MahjongPosition position);
bool MahjongTileCanStay(uint8_t ownSeat, uint8_t orientation, MahjongPosition position,
                        uint8_t tileId);
bool MahjongIsValidTileSpot(uint8_t ownSeat, uint8_t orientation, MahjongPosition position);
bool MahjongValidateTileMove(uint8_t ownSeat, uint8_t oldOrientation, MahjongPosition oldPosition,
                             uint8_t newOrientation, MahjongPosition newPosition, uint8_t tileId);
bool MahjongSnapToBoard(uint8_t orientation, int16_t w, int16_t h, int16_t gridX, int16_t gridY,
                        MahjongPosition& position);
bool MahjongNudgeOutOfForeignHand(uint8_t ownSeat, uint8_t orientation, MahjongPosition& position,
                                  uint8_t tileId);
bool MahjongPlaceTile(uint8_t ownSeat, uint8_t orientation, MahjongPosition& position,
                      uint8_t tileId);

// ---- the model ----------------------------------------------------------------

class CMahjongTileGump;
class CMahjongDealerIndicatorGump;
class CMahjongWallBreakIndicatorGump;
class CMahjongBoardGump;
class CMahjongJournalGump;

struct MahjongTileRecord {
  MahjongTileRecord() = default;
  virtual ~MahjongTileRecord();
  MahjongTileRecord(const MahjongTileRecord&) = delete;
  MahjongTileRecord& operator=(const MahjongTileRecord&) = delete;
  CMahjongTileGump* window = nullptr;
  uint8_t id = 0;
  uint8_t value = 0;
  MahjongPosition position;
  uint8_t orientation = 0;
  uint8_t flags = 0;
  bool FaceUp() const { return (flags & 0x10) != 0; }
};

struct MahjongDealerIndicator {
  MahjongDealerIndicator() = default;
  virtual ~MahjongDealerIndicator();
  MahjongDealerIndicator(const MahjongDealerIndicator&) = delete;
  MahjongDealerIndicator& operator=(const MahjongDealerIndicator&) = delete;
  CMahjongDealerIndicatorGump* window = nullptr;
  uint8_t seat = 0;
  MahjongPosition position;
  uint8_t orientation = 0;
};

struct MahjongWallBreakIndicator {
  MahjongWallBreakIndicator() = default;
  virtual ~MahjongWallBreakIndicator();
  MahjongWallBreakIndicator(const MahjongWallBreakIndicator&) = delete;
  MahjongWallBreakIndicator& operator=(const MahjongWallBreakIndicator&) = delete;
  CMahjongWallBreakIndicatorGump* window = nullptr;
  MahjongPosition position;
};

struct MahjongPlayerRecord {
  uint32_t serial = 0;
  uint8_t state = 0;
  uint8_t seat = 0;
  uint32_t score = 0;
  uint32_t flags = 0;
  char name[30] = {};
  uint8_t nameFlags = 0;
};

inline constexpr int32_t kMahjongTileCount = 136;

class CMahjongGame {
 public:
  explicit CMahjongGame(uint32_t serial);
  virtual ~CMahjongGame();
  CMahjongGame(const CMahjongGame&) = delete;
  CMahjongGame& operator=(const CMahjongGame&) = delete;

  uint32_t serial = 0;
  GumpHandle scoreDragWindow;
  CMahjongBoardGump* board = nullptr;
  uint32_t options = 0;
  uint8_t firstDie = 1, secondDie = 1;
  uint8_t ownSeat = 1;
  MahjongDealerIndicator dealer;
  MahjongWallBreakIndicator wallBreak;
  std::vector<std::unique_ptr<MahjongTileRecord>> tiles;
  std::vector<MahjongPlayerRecord> players;

  void ResetTiles();

  // Null pointers leave that part alone (a seat travels as an orientation).
  void RotateForSeat(int16_t* x, int16_t* y, uint8_t* orientation, int16_t w, int16_t h) const;
  void RotateToServer(int16_t* x, int16_t* y, uint8_t* orientation, int16_t w, int16_t h) const;
  void SetOwnSeat(uint8_t seat);
  uint8_t SeatForView(uint8_t serverSeat) const;
  uint8_t SeatForServer(uint8_t viewSeat) const;

  void SetPlayer(const MahjongPlayerRecord& record);
  void ClearPlayers() { players.clear(); }
  void AddPlayer(const MahjongPlayerRecord& record) { players.push_back(record); }
  void UpdateTile(uint8_t id, uint8_t value, MahjongPosition position, uint8_t orientation,
                  uint8_t flags);
  void SetOptions(uint32_t value) { options = value & 0xFF; }
  void SetDice(uint8_t first, uint8_t second);
  void SetDealerSeat(uint8_t seat);
  void SetDealerPosition(int16_t x, int16_t y);
  void SetDealerOrientation(uint8_t orientation);
  void SetWallBreakPosition(int16_t x, int16_t y);

  const MahjongPlayerRecord* FindPlayerAtSeat(uint8_t viewSeat) const;
  const MahjongPlayerRecord* FindOwnPlayer() const;
  const MahjongPlayerRecord* FindPlayerBySerial(uint32_t serial) const;
  MahjongTileRecord* FindTile(uint8_t id);
  uint8_t GetOptions() const { return uint8_t(options); }
  bool OwnSeated() const { return FindOwnPlayer() != nullptr; }
  bool OwnInCharge() const;

  void MoveTileTo(uint8_t id, MahjongPosition position);
  void RotateTile(uint8_t id);
  void FlipTile(uint8_t id);
  void SendTileMove(uint8_t id, uint8_t newOrientation, bool faceUp, MahjongPosition position);
  void MoveDealerIndicatorTo(MahjongPosition position);
  void RotateDealerIndicator();
  void AdvanceDealerSeat();
  void SendDealerIndicatorMove(uint8_t orientation, uint8_t seat, MahjongPosition position);
  void SendWallBreakMove(MahjongPosition position);
  void SendScoreTransfer(uint8_t viewSeat, uint32_t amount);
  void SendLeave();
  void SendSeatCommand(uint16_t subCommand, uint8_t viewSeat);
  void SendPanelCommand(uint16_t subCommand);
  void SetOption(int32_t bit, bool on);
  void SendOwnFlag(bool on);

  void RestackGumps();
};

void OpenMahjongGame(uint32_t serial);
void CloseMahjongGame();
// Deletes the table window with its model still there, so the server hears
// sub-command 6 (the world's removal of the table object).
void LeaveMahjongGame();
CMahjongGame* GetMahjongGame();
CMahjongBoardGump* GetMahjongBoard();
void RefreshMahjongBoard();
void SendMahjongDiceRoll();
// The world's hooks: the table object left the world; an object's property
// list arrived.
void NoteMahjongObjectRemoved(uint32_t serial);
void NoteMahjongPropertiesArrived(uint32_t serial);

// ---- windows -------------------------------------------------------------------

// Press, double-click and drag bookkeeping of the small draggable pieces.
struct MahjongClick {
  int32_t pressed = 0;
  int32_t dragging = 0;
  int32_t clickState = 0;  // 0 none, 1 one click waiting, 2 second press
  uint32_t pressTick = 0;
  int32_t pressX = 0, pressY = 0;
  void Press(int32_t x, int32_t y);
  // True when the release ends a double click.
  bool Release();
  void Tick();
};

// The pieces on the table are icon windows: the icon base keeps their
// press, double-click and drag state and its tick drops a late second press.
class CMahjongPieceGump : public CIconGump {
 public:
  CMahjongPieceGump();
  bool HasTransparentPixels() const override { return true; }
  // Only the piece's own pixels take the pointer.
  bool HitTest(int32_t x, int32_t y) override { return CGump::HitTest(x, y); }
  void HandleMouseOver(int32_t x, int32_t y) override;

 protected:
  // The icon base's press bookkeeping, without its bring-to-front.
  void Press(int32_t x, int32_t y);
  // The icon base's release bookkeeping: true when the release completes a
  // double click (the caller activates).
  bool Release();
  // Follows the pointer by its offset from the press point, on screen.
  void DragBy(int32_t x, int32_t y);
  // Rebuilds frame 0 with `artId` turned by `turns` quarter turns (the
  // piece is w x h once turned).
  void Paint(int32_t artId, int32_t turns, int32_t w, int32_t h);
};

class CMahjongTileGump : public CMahjongPieceGump {
 public:
  explicit CMahjongTileGump(MahjongTileRecord* tile);
  ~CMahjongTileGump() override;
  MahjongTileRecord* tile = nullptr;
  int32_t glideStartX = 0, glideStartY = 0;
  int32_t glideTargetX = 0, glideTargetY = 0, glideTargetZ = 0;
  uint32_t glideStartTime = 0;

  void Redraw();
  // Stops any glide and puts the window at the tile's place.
  void PlaceAtTile();
  void StepGlide();
  void Draw(const GumpRect& rect) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  // The double click flips the tile.
  void Activate(int32_t x, int32_t y) override;

 private:
  bool MayAct() const;
};

class CMahjongDealerIndicatorGump : public CMahjongPieceGump {
 public:
  explicit CMahjongDealerIndicatorGump(MahjongDealerIndicator* indicator);
  ~CMahjongDealerIndicatorGump() override;
  MahjongDealerIndicator* indicator = nullptr;
  void Redraw();
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  CWideString& GetToolTipString(CWideString& result, int32_t x, int32_t y) override;
  // The double click passes the dealer to the next seat.
  void Activate(int32_t x, int32_t y) override;
  // The text number of the tooltip for a dealer seat.
  static int32_t TooltipNumber(uint8_t seat) { return 1062710 + (seat + 3) % 4; }
};

class CMahjongWallBreakIndicatorGump : public CMahjongPieceGump {
 public:
  explicit CMahjongWallBreakIndicatorGump(MahjongWallBreakIndicator* indicator);
  ~CMahjongWallBreakIndicatorGump() override;
  MahjongWallBreakIndicator* indicator = nullptr;
  void Redraw();
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  // The double click brings it forward.
  void Activate(int32_t x, int32_t y) override;
};

class CMahjongDiceGump : public CMahjongPieceGump {
 public:
  using Callback = void (*)(CMahjongDiceGump* dice);
  CMahjongDiceGump(int32_t x, int32_t y, int32_t count);
  Callback callback = nullptr;
  std::vector<int32_t> values;
  void SetDie(int32_t index, int32_t value, bool redraw);
  void Redraw();
  static void RollLocally(CMahjongDiceGump* dice);
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  // The double click rolls: the callback gets the dice.
  void Activate(int32_t x, int32_t y) override;
};

// The chips on their way to another seat. It keeps the game's serial, not
// the model, so a drop after the table closed reaches nothing.
class CMahjongScoreDragGump : public CMahjongPieceGump {
 public:
  CMahjongScoreDragGump(uint32_t gameSerial, uint32_t amount);
  ~CMahjongScoreDragGump() override;
  uint32_t gameSerial = 0;
  uint32_t amount = 0;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
};

// How much of the own score to hand over: the amount selector without an
// item, from 0 up to the own score. Accepting starts the chips on their way.
class CMahjongScoreStackGump : public CStackGump {
 public:
  CMahjongScoreStackGump(int32_t x, int32_t y, uint32_t ownScore);
  void Accept() override;
};

class CMahjongPlayerPanelGump;
class CToggleControlGump;

class CMahjongBoardGump : public CGump {
 public:
  explicit CMahjongBoardGump(uint32_t serial);
  ~CMahjongBoardGump() override;

  CMahjongGame* model = nullptr;
  CMahjongJournalGump* journal = nullptr;
  CMahjongPlayerPanelGump* panel = nullptr;
  CMahjongDiceGump* dice = nullptr;
  CMahjongDealerIndicatorGump* dealerWindow = nullptr;
  CMahjongWallBreakIndicatorGump* wallBreakWindow = nullptr;
  GumpHandle closeBox;
  CToggleControlGump* ownFlagBox = nullptr;
  MahjongClick click;

  void CreatePieces();
  void Redraw();
  void DrawBoard();
  void AskClose();
  void OpenScoreAmount();
  void StartScoreDrag(uint32_t amount);
  // The texts a seat's label strip shows (for the strip and for tests).
  std::u16string SeatScoreText(uint8_t viewSeat) const;
  std::u16string SeatNameText(uint8_t viewSeat) const;
  bool InOwnChipArea(int32_t x, int32_t y) const;

  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  CWideString& GetToolTipString(CWideString& result, int32_t x, int32_t y) override;
  void HandleChildChanged(CGump* child) override;
  bool HandleCommand(int32_t command, int32_t argument, int32_t index) override;
  void BringToFront(int32_t fromChild) override;
  bool IsMahjongBoardGump() const override { return true; }
};

// The game journal in the middle of the table: the journal's lines over
// the board, a thumb and an end button. Unless pinned it follows new lines
// to the end.
class CMahjongJournalGump : public CGump, public JournalTextView, public JournalViewState {
 public:
  static constexpr int32_t kThumbArt = 9780;
  static constexpr int32_t kEndArt = 2092;

  explicit CMahjongJournalGump(CMahjongBoardGump* board);
  CMahjongBoardGump* board = nullptr;
  CThumbGump* thumb = nullptr;
  CButtonGump* endButton = nullptr;
  MahjongClick click;
  int32_t pressTicks = 0;

  // The end button's state: set, the view stays where the player put it.
  bool Pinned() const;
  void SetPinned(bool pinned);
  // Scrolls to the end, places the thumb and draws the lines.
  void ScrollToEnd();
  // Places the thumb and draws the lines.
  void Refresh();
  // The end button's callback: a cleared button jumps to the newest lines.
  void JumpToEnd();
  // A press in the scroll column pages the view.
  void PageAt(int32_t x, int32_t y);

  // JournalTextView, for the thumb.
  int32_t TextLeft() const override { return viewLeft; }
  int32_t TextRight() const override { return viewRight; }
  int32_t EntryCount() const override;
  std::string_view EntryText(int32_t index) const override;
  int32_t EntryHeight(int32_t index) const override;
  int32_t FirstShownEntry() const override { return firstShown; }
  int32_t ScrollOffset() const override { return hiddenPixels; }

  void OnJournalChanged() override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;
  bool HasTransparentPixels() const override { return true; }
  bool IsMahjongJournalGump() const override { return true; }
};

class CMahjongPlayerPanelGump : public CGump {
 public:
  explicit CMahjongPlayerPanelGump(CMahjongBoardGump* board);
  ~CMahjongPlayerPanelGump() override;
  CMahjongBoardGump* board = nullptr;
  CToggleControlGump* optionBox[2] = {nullptr, nullptr};
  CGump* buttons[4] = {nullptr, nullptr, nullptr, nullptr};
  MahjongClick click;

  // Shows the panel only to a seated player in state 1, docked to the
  // table's right edge.
  void Dock();
  void SaveBackground(const GumpRect& rect) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void HandleChildChanged(CGump* child) override;
  void BringToFront(int32_t fromChild) override;
};
