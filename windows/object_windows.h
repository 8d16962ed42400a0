// The windows of trading, buying and selling, books, bulletin boards and
// maps, with the state the server's packets write into them.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/gump.h"

class CContainerItem;
class CItem;
class CMapItem;
class CMobile;
class CToggleControlGump;

// ---- trading -------------------------------------------------------------------------------

class CTradeGump : public CGump {
 public:
  // The trade with a partner over the two trade containers: the player's
  // (first) on the left, the partner's on the right. The caller links it.
  CTradeGump(CMobile* partner, uint32_t firstContainer, uint32_t secondContainer,
             std::string_view partnerName);
  ~CTradeGump() override;
  bool IsTradeGump() const override { return true; }
  // The close-all sweeps leave a trade open: only the server ends it.
  bool IsDisposable() const override { return false; }
  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleChildChanged(CGump* child) override;

  // Draws the art and the two names into the window image.
  void Redraw();
  // The player's container item while both it and its window live, else null.
  CContainerItem* PlayerContainer() const;

  uint32_t partnerSerial = 0;
  uint32_t firstContainer = 0;
  uint32_t secondContainer = 0;
  std::string partnerName;
  // Weak: the partner may leave the world before the window closes.
  LiveRef<CWorldObject> partner;
  // The player's and the partner's container windows (weak, as children).
  GumpHandle containerWindows[2];
  // The player's and the partner's acceptance boxes.
  CToggleControlGump* checkBoxes[2] = {};
  int32_t held = 0;
};

// ---- buying and selling --------------------------------------------------------------------

struct SellEntry {
  uint32_t serial = 0;
  uint16_t graphic = 0;
  uint16_t hue = 0;
  uint16_t amount = 0;
  uint16_t price = 0;
  std::string name;
};

class CShopGump;
class CThumbGump;
class CHtmlGump;
class CButtonGump;

// One line of the shopping list: the layer of the vendor container (buy),
// the item's serial, the sell entry's index (sell) and the quantity (>= 1).
struct ShoppingEntry {
  uint8_t layer = 0;
  uint32_t serial = 0;
  uint16_t sellIndex = 0;
  uint16_t quantity = 0;
};

// The quantity step of a repeat counter: 1 below 10, 2 below 20, 5 below 50,
// 10 from 50 on.
int32_t QuantityStepForCount(int32_t counter);
// The row text of a vendor row: the cached property name, a localised message
// named by the 8-bit name, or the name itself, with the price; the 8-bit
// parts are escaped so that they show as text.
std::u16string BuildShopRowText(uint32_t serial, std::string_view name, uint32_t price);

class CBillGump : public CGump {
 public:
  static constexpr int32_t kRowTexts = 10;
  static constexpr int32_t kRowHeight = 35;
  CBillGump(int32_t x, int32_t y, CShopGump* shop, bool sellForm);
  ~CBillGump() override;
  bool IsBillGump() const override { return true; }
  bool IsDropTarget() const override { return true; }
  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseWheel(int32_t x, int32_t y, int32_t notches) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;
  void HandleMouseTick() override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void Update() override;

  void Redraw();
  // The quantity listed for the serial in the low 16 bits, 0 when none.
  uint32_t FindEntryBySerial(uint32_t serial) const;
  void ComputeTotal();
  void ScrollUp();
  void ScrollDown();
  void Accept();
  void Clear();
  // A row button of the entry with that serial: raise or lower by the step.
  void ChangeRow(uint32_t serial, bool raise);
  // The entry index of the row at a window point, -1 for none.
  int32_t RowAt(int32_t x, int32_t y) const;
  // The serial of an entry index's item, 0 for none.
  uint32_t RowSerial(int32_t row) const;
  // The signature's width in pixels for the current character's name.
  int32_t SignatureWidth() const;

  GumpHandle shop;
  bool sellForm = false;
  // Index of the first visible entry in the shop's list, -1 for an empty list.
  int32_t firstVisible = -1;
  uint64_t total = 0;
  bool signing = false;
  int32_t signProgress = 0;
  CThumbGump* thumb = nullptr;
  CHtmlGump* rowTexts[kRowTexts] = {};
  int32_t rowTextsUsed = 0;
  struct RowButtons {
    uint32_t serial = 0;
    GumpHandle raise, lower;
  };
  std::vector<RowButtons> rowButtons;
  int32_t clickState = 0;
  uint32_t pressTime = 0;
  bool moved = false;
  bool held = false;
};

class CShopGump : public CGump {
 public:
  static constexpr int32_t kRowTexts = 10;
  // The buy form, over the vendor's two shop containers.
  CShopGump(int32_t x, int32_t y, CMobile* vendor);
  // The sell form: the player's items the vendor would buy.
  CShopGump(int32_t x, int32_t y, CMobile* vendor, int32_t count,
            std::span<const SellEntry> entries);
  ~CShopGump() override;
  bool IsShopGump() const override { return true; }
  bool IsDropTarget() const override { return true; }
  CGump* ShopPartner() const override { return bill.Get(); }
  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleMouseWheel(int32_t x, int32_t y, int32_t notches) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;

  void Redraw();
  void OnVendorItemChanged(CItem* item);
  // Sell form: the amount offered for the serial; buy form: the amount of
  // that item in the layer-26 container; low 16 bits, 0 when not listed.
  uint32_t FindEntryBySerial(uint32_t serial) const;
  void SendShoppingList();
  void ChangeBuyQuantity(uint8_t layer, uint32_t serial, int32_t delta);
  void ChangeSellQuantity(int32_t index, int32_t delta);
  // A double click on the pressed (buy) or selected (sell) row.
  void AddSelectedRow(bool shiftHeld);
  void ScrollUp();
  void ScrollDown();

  // The vendor's container worn on a layer (26 or 27), null when absent.
  CContainerItem* ShopContainer(int32_t layer) const;
  // The vendor item of a layer's container with that serial.
  CItem* FindVendorItem(int32_t layer, uint32_t serial) const;
  // Every row in list order: buy rows are items of both containers.
  struct Row {
    CItem* item = nullptr;
    uint8_t layer = 0;
    int32_t sellIndex = -1;
  };
  std::vector<Row> Rows() const;
  // The row index at a window point, -1 for none.
  int32_t RowAt(int32_t x, int32_t y) const;
  // The item serial of a row index, 0 for none.
  uint32_t RowSerial(int32_t row) const;
  ShoppingEntry* FindShoppingEntry(uint32_t serial);
  bool BillSigning() const;

  bool sellForm = false;
  LiveRef<CWorldObject> vendor;
  std::vector<SellEntry> entries;
  // Index among Rows() of the first visible row and of the selected row.
  int32_t firstVisible = 0;
  int32_t selected = 0;
  int32_t pressedRow = -1;
  uint32_t pressedSerial = 0;
  uint8_t pressedLayer = 0;
  uint32_t selectedSerial = 0;
  uint32_t vendorSerial = 0;
  // The lines the player chose, in the order first added.
  std::vector<ShoppingEntry> shoppingList;
  uint32_t gold = 0;
  // Set when the list went to the server, until its reply.
  bool sent = false;
  // Set before the server's close deletes the window: it then sends nothing.
  bool closedByServer = false;
  GumpHandle bill;
  CThumbGump* thumb = nullptr;
  CHtmlGump* rowTexts[kRowTexts] = {};
  int32_t clickState = 0;
  uint32_t pressTime = 0;
  bool moved = false;
  bool held = false;
  bool pressHitRow = false;
  // The click state's clock and the Shift query; tests replace them.
  static uint32_t (*clock)();
  static bool (*shiftHeld)();
};

// The shop windows of a vendor get every change of its shop containers'
// items (unless their list is on its way to the server).
void NotifyShopWindowsOfVendorItem(CItem* item);

// ---- books ---------------------------------------------------------------------------------

class CUnicodeInputControlGump;

// A book item shown as two facing pages: the title spread (p = 0) with the
// title and author, then the text pages two at a time. With the first flag
// the window holds the whole book (and edits it when the second flag is
// set too); without it, it holds the two pages on show and asks the server
// for each spread. The spellbook and the combat-ability book derive from it
// and keep their own page numbering.
class CBookGump : public CGump {
 public:
  static constexpr int kTitleChars = 59;
  static constexpr int kAuthorChars = 29;
  static constexpr int kPageLines = 20;
  static constexpr int kLineChars = 79;
  // The text areas (edges included) and the editor's limits.
  static constexpr GumpRect kLeftArea{38, 32, 194, 210};
  static constexpr GumpRect kRightArea{224, 32, 380, 210};
  static constexpr int32_t kWrapWidth = 156;
  static constexpr int32_t kPageTextHeight = 178;
  static constexpr int32_t kOpenSound = 85;
  struct Page {
    char16_t lines[kPageLines][kLineChars + 1] = {};
    int32_t lineCount = 0;
    int32_t changed = 0;
  };

  // The base form of the spellbook and the ability book: nothing shown,
  // header form 1, the line height measured.
  CBookGump();
  // Form 1 writes headers back as 0x93, form 2 as 0xD4 (the form the book
  // came in). The caller links the window.
  CBookGump(int32_t x, int32_t y, int32_t art, CItem* book, std::u16string_view title,
            std::u16string_view author, uint16_t pageCount, bool holdsAllPages,
            uint8_t secondFlag, int32_t form);
  ~CBookGump() override;

  // ---- the operations the two other books override ----
  virtual void RenderPages();
  virtual void NextSpread();
  virtual void PreviousSpread();
  virtual void HandleSingleClick(int32_t x, int32_t y);
  virtual void HandleDoubleClick(int32_t x, int32_t y);

  // The header packets' update of an open window.
  void UpdateHeader(std::u16string_view title, std::u16string_view author);
  // Stores a page that the server sent (lines beyond 20 already dropped);
  // a page the window does not hold is dropped. Renders when it shows.
  void StorePage(int32_t number, std::span<const std::u16string> lines);
  // Writes the title (when changed) and every changed page to the server.
  void SendChanges();
  // The record of a page, null when the window holds none for it (an empty
  // page).
  const Page* FindPage(int32_t number) const;
  // The lines of a page (empty ones included up to its line count).
  std::vector<std::u16string> PageLines(int32_t number) const;
  bool Editable() const { return holdsAllPages && secondFlag != 0; }
  // How many lines a page holds in the editor.
  int32_t PageCapacity() const;

  void Draw(const GumpRect& rect) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  void HandleKey(int32_t key) override;
  void HandleChildChanged(CGump* child) override;
  // The caret is drawn only while the book holds the keyboard.
  void HandleFocusReleased() override { RenderPages(); }
  bool IsBookGump() const override { return true; }

  int32_t background = 510;
  bool holdsAllPages = false;
  bool titleChanged = false;
  uint8_t secondFlag = 0;
  // The left page number (even here; 0 = the title spread) and the count.
  int32_t leftPage = 0;
  int32_t pageCount = 0;
  char16_t title[kTitleChars + 1] = {};
  char16_t author[kAuthorChars + 1] = {};
  CUnicodeInputControlGump* titleInput = nullptr;
  CUnicodeInputControlGump* authorInput = nullptr;
  // The caret: 0 the left page, 1 the right one; line and column.
  int32_t caretSide = 0;
  int32_t caretLine = 0;
  int32_t caretColumn = 0;
  int32_t pressed = 0;
  int32_t clickState = 0;
  uint32_t pressTime = 0;
  int32_t dragged = 0;
  int32_t form = 1;
  // The editor's line height (at least 1).
  int32_t lineHeight = 1;

 protected:
  // Every page the window holds, by page number; a record is made when a
  // page is first stored or edited. Without the first flag only the two
  // pages on show are kept.
  std::map<int32_t, Page> pages_;
  void RequestPage(int32_t number);
  void ShowInputs(bool show);
  void PlayBookSound();

 private:
  Page& EditPage(int32_t number);
  void SetPageLines(int32_t number, const std::vector<std::u16string>& lines);
  int32_t CaretPage() const { return leftPage + caretSide; }
  const GumpRect& AreaOf(int32_t side) const { return side ? kRightArea : kLeftArea; }
  // Moves the caret to a page (turning to its spread when it is not shown).
  void PutCaret(int32_t page, int32_t line, int32_t column);
  void KeepCaretInLine();
  // Breaks lines wider than the wrap width from (page, line) on.
  void Rewrap(int32_t page, int32_t line);
  // Stores a page's lines, then moves its last line to the front of the next
  // page while a page holds more lines than fit.
  void PushOverflow(int32_t page, std::vector<std::u16string> lines);
  // Fills a page's gap after a removed line from the next page, page after page.
  void PullUp(int32_t page);
  void InsertCharacter(char16_t c);
  void Enter();
  void Backspace();
  bool MoveRight();
  void MoveLeft();
  void MoveUp();
  void MoveDown();
  void PageUp();
  void PageDown();
  void JumpTo(int32_t left);
  bool InsideArea(int32_t side, int32_t x, int32_t y) const;
};

// The open book window of a book item, or null.
CBookGump* FindBookWindow(CItem* book);

// ---- bulletin boards -----------------------------------------------------------------------

class CBBLineGump;
class CBBMsgGump;
class CUnicodeInputControlGump;

// A message request (subcommand 3) is in flight; the next body clears it,
// and so does closing a board, so a silent server never blocks the session.
extern bool g_BulletinRequestPending;
// The parent message serial the last requested line remembered for the view.
extern uint32_t g_BulletinRequestParent;

class CBulletinBoardGump : public CGump {
 public:
  static constexpr int kNameChars = 31;
  static constexpr int32_t kListLeft = 109, kListTop = 159, kListRight = 354, kListBottom = 324;
  static constexpr int32_t kLineHeight = 18;
  CBulletinBoardGump(CItem* board, std::u16string_view name);
  ~CBulletinBoardGump() override;

  std::u16string name;
  int32_t dragging = 0;
  bool destroying = false;
  GumpHandle firstShown;
  CButtonGump* upButton = nullptr;
  CButtonGump* downButton = nullptr;
  CButtonGump* postButton = nullptr;
  CThumbGump* thumb = nullptr;
  int32_t lineCount = 0;
  // The message lines in list order (threads with their replies after them).
  std::vector<CBBLineGump*> lines;

  // One summary line; `parent` is null for a thread's first message.
  void AddMessageLine(CItem* message, CItem* parent, std::u16string_view poster,
                      std::u16string_view subject, std::u16string_view time);
  void RemoveMessageLine(CBBLineGump* line);
  // Opens a compose window owned by the board item.
  void PostMessage(uint32_t replyTo, std::u16string_view subject);

  // A line is listed when it starts a thread (or its parent's line has
  // gone) or its parent's thread is open.
  bool IsListed(const CBBLineGump* line) const;
  std::vector<CBBLineGump*> ListedLines() const;
  // The line of a message item on this board, or null.
  CBBLineGump* LineOf(const CItem* message) const;
  // Makes `line` the first shown and places every line from the list
  // order: listed lines 18 apart from the list top, hidden outside it.
  void ShowFrom(CBBLineGump* line);
  // Places the thumb for the first shown line among the listed lines.
  void UpdateThumb();
  // The previous or next listed line around the first shown one.
  CBBLineGump* NeighbourOfFirst(int32_t step) const;

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;
  bool IsBulletinBoardGump() const override { return true; }
};

class CBBLineGump : public CGump {
 public:
  static constexpr int32_t kMaxTextChars = 127;
  CBBLineGump(int32_t x, int32_t y, int32_t width, CItem* message, CItem* parentMessage,
              std::u16string_view poster, std::u16string_view subject, std::u16string_view time);
  ~CBBLineGump() override;

  LiveRef<CItem> parentMessage;
  LiveRef<CItem> message;
  // -1 no replies, 0 replies folded, 1 shown.
  int32_t threadState = -1;
  int32_t pressed = 0;
  int32_t clickState = 0;
  uint32_t pressTime = 0;
  int32_t dragged = 0;
  // The parent message's serial as the server gave it (0 for a thread).
  uint32_t parentSerial = 0;
  // Whether the line came with a parent message (an indented reply).
  bool isReply = false;
  // The text drawn: poster - subject [time].
  std::u16string text;

  CBulletinBoardGump* Board() const;
  void ToggleThread(int32_t x, int32_t y);
  // Clears and repaints the fold icon for the thread state.
  void DrawFoldIcon();

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  bool IsBBLineGump() const override { return true; }
};

class CBBMsgGump : public CGump {
 public:
  static constexpr int kPosterChars = 29;
  static constexpr int kSubjectChars = 79;
  static constexpr int kTimeChars = 79;
  static constexpr int kStoredTimeChars = 39;
  static constexpr int kMaxBodyLines = 80;
  static constexpr int kMaxComposeLines = 79;
  static constexpr int kMaxLineChars = 80;
  static constexpr int32_t kBodyLeft = 30, kBodyTop = 120, kBodyRight = 245;
  static constexpr int32_t kWrapWidth = 213, kJoinWidth = 215;
  // A view (compose false) is owned by the message item, a compose window
  // by the board item.
  CBBMsgGump(CItem* owner, uint32_t replyTo, std::u16string_view poster,
             std::u16string_view subject, std::u16string_view time, bool compose);
  ~CBBMsgGump() override;

  CUnicodeInputControlGump* subjectInput = nullptr;
  CThumbGump* thumb = nullptr;
  CButtonGump* button = nullptr;
  CButtonGump* resizeButton = nullptr;
  CButtonGump* upArrow = nullptr;
  CButtonGump* downArrow = nullptr;
  int32_t bodyBottom = 0;
  int32_t dragging = 0;
  bool compose = false;
  uint32_t replyTo = 0;
  int32_t lineCount = 0;
  int32_t firstVisibleLine = 0;
  int32_t caretLine = 0;
  int32_t caretColumn = 0;
  int32_t lineHeight = 0;
  int32_t baseline = 0;
  bool cutFlag = false;
  std::u16string poster, subject, time;
  // The counted lines, and in a compose window the spare line after them.
  std::vector<std::u16string> bodyLines;

  void AddBodyLine(std::u16string_view line);
  void RenderText();
  bool WrapLine(int32_t line);
  // The counted lines as the post carries them (at most 80 characters each).
  std::vector<std::u16string> PostLines() const;
  // The subject the post carries: the input's text in a compose window.
  std::u16string PostSubject() const;

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleThumbMove(int32_t position, int32_t range, CGump* thumb) override;
  void Resize(int32_t width, int32_t height, int32_t mode) override;
  void HandleKey(int32_t key) override;
  void HandleFocusReleased() override;
  bool IsBBMsgGump() const override { return true; }

 private:
  void PaintBackground();
  void ScrollDownOne();
  void ClampColumn();
  // After an edit: every counted line from `from` on is wrapped, and a
  // line the wrap left longer than 80 characters is broken at 80.
  void Rewrap(int32_t from);
  void BreakAt(int32_t line, int32_t split);
  void Backspace();
  void Enter();
  void Insert(char16_t character);
};

// The buttons of both windows; each receives the button's window.
void OnBoardPostClicked(CGump* board);
void OnBoardScrollUpClicked(CGump* board);
void OnBoardScrollDownClicked(CGump* board);
void OnMessagePostClicked(CGump* window);
void OnMessageReplyClicked(CGump* window);
void OnMessageResizeClicked(CGump* window);
void OnMessageScrollUpClicked(CGump* window);
void OnMessageScrollDownClicked(CGump* window);

// ---- maps ----------------------------------------------------------------------------------

#include "windows/course_map.h"
