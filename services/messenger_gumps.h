// The messenger windows: the base every messenger window stands on (a
// nine-piece frame, a title, header lines, standard buttons by layout slot,
// moving, minimising, resizing), the web-page window and the inbox with its
// message list.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/text_window.h"

class CButtonGump;
class CHtmlGump;
struct MessageRecord;

// The messenger's web host, given by number; no configuration key reaches
// it. The pages come through the messenger server, never fetched here.
inline constexpr const char16_t* kMessengerWebHost = u"192.0.2.10";
inline constexpr const char16_t* kMessengerStartPage = u"http://192.0.2.10/default.htm";

inline constexpr int32_t kMessengerButtonCount = 15;

class CMessengerGump : public CPanelGump {
 public:
  explicit CMessengerGump(int32_t style);
  ~CMessengerGump() override;

  CButtonGump* buttons[kMessengerButtonCount] = {};
  int32_t slots[kMessengerButtonCount] = {};
  bool centredTitle = false;
  bool contentLower = false;  // the description editor's view sits lower
  std::u16string title;
  std::u16string bodyText;
  // TO, FROM, DATE, SUBJECT.
  std::array<std::u16string, 4> headerValues;
  std::array<bool, 4> headerVisible = {};
  std::u16string footer;
  CGump* list = nullptr;          // placed with Resize
  CHtmlGump* toField = nullptr;
  CHtmlGump* subjectField = nullptr;
  CHtmlGump* contentView = nullptr;
  CHtmlGump* bodyView = nullptr;
  int32_t minimumWidth = 320, minimumHeight = 160;
  int32_t dragging = 0;
  int32_t clickState = 0;  // 0 none, 1 one press waiting, 2 double click
  uint32_t firstPressTick = 0;
  bool restoredJustNow = false;
  int32_t frameStyle = 0;

  // A second call for the same button does nothing.
  void AddStandardButton(int32_t button, int32_t slot);
  // 0 or less keeps the current side; both are raised to the minimum.
  void Relayout(int32_t width, int32_t height);
  void DrawFrame();
  void PlaceChildren();
  // Frame 1: the new-mail art while a stored message is unread, else the
  // plain one.
  void RebuildMinimizedImage();
  // Called before every draw.
  virtual void UpdateButtonStates() {}
  // An answer that carries a text (the description editor's); as
  // HandleCommand, false when this window has closed.
  virtual bool HandleTextAnswer(int32_t answer, std::u16string_view) {
    return HandleCommand(answer, 0, 0);
  }

  bool IsMessengerGump() const override { return true; }
  bool IsTextWindowPart() const override { return false; }
  CGump* ChildAtPoint(int32_t x, int32_t y, CGump* exclude) override;
  bool HitTest(int32_t x, int32_t y) override;
  void SaveBackground(const GumpRect& rect) override;
  void Draw(const GumpRect& rect) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  void Resize(int32_t width, int32_t height, int32_t mode) override;
  void HandleKey(int32_t key) override;
};

// The nine frame pieces from `base` tiled over the whole image.
void DrawMessengerNinePieces(GumpImage& image, int32_t base);

// The process-wide page history of the web window.
struct MessengerWebHistory {
  static constexpr int32_t kSize = 500;
  std::array<std::u16string, kSize> pages;
  int32_t count = 0;
  int32_t position = -1;
};
MessengerWebHistory& GetMessengerWebHistory();

class CMessengerWebGump : public CMessengerGump {
 public:
  CMessengerWebGump(int32_t x, int32_t y, int32_t width, int32_t height);
  ~CMessengerWebGump() override;
  // The page into the view and its TITLE into the window title.
  void ShowPage(std::u16string_view html);
  void HandleButtonPressed(int32_t button) override;
  void UpdateButtonStates() override;
};
extern CMessengerWebGump* g_MessengerWebGump;

// Fills a list row's image with the part of the list's background under it,
// the row standing at (px, py) in the list.
void CopyListBackground(GumpImage* image, const GumpImage* background, int32_t px, int32_t py);

// One message of the list: From, Subject and Date cells.
class CMessageRowGump : public CPanelGump {
 public:
  CMessageRowGump(CGump* parent, int32_t messageIndex, std::u16string_view fromName,
                  std::u16string_view subject, std::u16string_view dateText, int32_t readState);
  int32_t messageIndex = -1;
  int32_t readState = 0;
  bool selected = false;
  CHtmlGump* cells[3] = {};
  std::shared_ptr<MessageRecord> record;
  // The cells at the column positions, 18 pixels high; the row's image is
  // the list's background there, inverted when selected.
  void Place(int32_t x, int32_t y, int32_t width, const int32_t (&columns)[3],
             const GumpImage* background);
  CGump* ChildAtPoint(int32_t x, int32_t y, CGump* exclude) override;
  bool HasTransparentPixels() const override { return true; }
};

// The heading of a group of messages to (or from) one correspondent.
class CMessageGroupRowGump : public CPanelGump {
 public:
  CMessageGroupRowGump(CGump* parent, int32_t firstIndex, std::u16string_view heading,
                       int32_t readState);
  int32_t firstIndex = -1;
  int32_t readState = 0;
  bool expanded = false;
  CHtmlGump* cell = nullptr;
  void Place(int32_t x, int32_t y, int32_t width, int32_t textX);
  CGump* ChildAtPoint(int32_t x, int32_t y, CGump* exclude) override;
  bool HasTransparentPixels() const override { return true; }
};

inline constexpr uint32_t kMessageRowReadFlags = 439;
inline constexpr uint32_t kMessageRowUnreadFlags = 4535;
inline constexpr int32_t kMessageRowHeight = 18;

// What the messenger's row lists share: a pixel scroll position moved a
// row at a time by the wheel and the bar's buttons, or set from the bar's
// thumb; Escape gives up the focus.
class CMessengerRowListGump : public CPanelGump {
 public:
  CMessengerRowListGump(CGump* parent, int32_t rowHeight)
      : CPanelGump(parent), rowHeight_(rowHeight) {}

  int32_t scrollPosition = 0, scrollMaximum = 1;

  virtual void Rebuild() = 0;

  bool IsMessengerListGump() const override { return true; }
  bool IsTextWindowPart() const override { return true; }
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t, int32_t) override {}
  void HandleMouseWheel(int32_t x, int32_t y, int32_t notches) override;
  void HandleKey(int32_t key) override;
  void HandleScrollBarMove(int32_t position, int32_t range, CGump* bar) override;
  void HandleScrollBarButton(int32_t buttonId, CGump* bar) override;

 protected:
  void ScrollBy(int32_t delta);

 private:
  int32_t rowHeight_;
};

class CMessageListGump : public CMessengerRowListGump {
 public:
  explicit CMessageListGump(CGump* parent);
  ~CMessageListGump() override;

  std::vector<CGump*> rows;
  int32_t selectionAnchor = -1, selectionEnd = -1;
  GumpRect inner;
  int32_t fromX = 0, subjectX = 0, dateX = 0;
  int32_t frameArt[9] = {};
  CScrollBarGump* scrollBar = nullptr;

  // The list's rectangle in its parent; a column x of -1 takes its default.
  void SetRect(const GumpRect& rect, int32_t from, int32_t subject, int32_t date);
  void Rebuild() override;
  // The status text drawn instead of the rows, or empty.
  const std::u16string& StatusText() const { return status_; }

  void Resize(int32_t width, int32_t height, int32_t mode) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;

 private:
  void ClickRow(CGump* row);
  std::u16string status_;
};

class CMessengerInboxGump : public CMessengerGump {
 public:
  CMessengerInboxGump(int32_t x, int32_t y, int32_t width, int32_t height);
  ~CMessengerInboxGump() override;

  CMessageListGump* messageList = nullptr;
  // What a delete confirmation acts on: the answer it was opened for, and
  // the ids (with their from addresses) selected when it opened.
  int32_t confirmAnswer = 0;
  std::vector<std::pair<int32_t, std::u16string>> confirmMessages;

  // Rebuilds the message list from the store.
  void RebuildMessageList();
  void HandleButtonPressed(int32_t action) override;
  bool HandleCommand(int32_t answer, int32_t argument, int32_t index) override;
  void UpdateButtonStates() override;
  void Resize(int32_t width, int32_t height, int32_t mode) override;
};
extern CMessengerInboxGump* g_MessengerInboxGump;
