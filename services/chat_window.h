// The chat window with its conference and command menus, user list,
// message list and input line, and the small text-entry dialog of the chat
// system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/text_window.h"

class CButtonGump;

// The remembered chat window geometry (the desktop file reads and writes
// it); x -1 means none is remembered.
struct ChatWindowPlacementRecord {
  int32_t x = -1, y = 0, width = 0, height = 0;
  int32_t userListWidth = 200, lowerPaneHeight = 120;
  int32_t minimized = 0;
};
extern ChatWindowPlacementRecord ChatWindowPlacement;

class CChatPromptGump : public CPanelGump {
 public:
  // owner null: the chat-name prompt, whose accept sends 0xB5. A null
  // label 3 gives one entry row.
  CChatPromptGump(CPanelGump* owner, int32_t commandId, std::u16string_view label1,
                  std::u16string_view label2, const char16_t* label3);
  ~CChatPromptGump() override;

  int32_t commandId = -1;
  int32_t cancelled = 1;
  CTextLineListGump* label1List = nullptr;
  CTextLineListGump* label2List = nullptr;
  CTextLineListGump* label3List = nullptr;
  CTextLineListGump* field1 = nullptr;
  CTextLineListGump* field2 = nullptr;
  CButtonGump* okButton = nullptr;
  CButtonGump* cancelButton = nullptr;
  GumpHandle activeField;

  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t, int32_t) override {}
  void HandleKey(int32_t key) override;
  void HandleFocusLost() override;
  void HandleButtonPressed(int32_t id) override;
  bool HandleLineEntered(std::u16string_view text, CGump* field) override;

 private:
  GumpHandle owner_;
  bool hadOwner_ = false;
};

class CChatGump : public CPanelGump {
 public:
  CChatGump(int32_t x, int32_t y, int32_t width, int32_t height, std::u16string_view ownName);
  ~CChatGump() override;

  std::u16string ownName;
  int32_t userListWidth = 200, lowerPaneHeight = 120;
  int32_t activity = 0;
  int32_t pressed = 0, clickState = 0, dragging = 0;
  uint32_t firstPressTick = 0;

  CTextLineListGump* conferenceHeader = nullptr;
  CTextLineListGump* commandHeader = nullptr;
  CTextLineListGump* messageList = nullptr;
  CTextLineListGump* inputLine = nullptr;
  CTextLineListGump* userList = nullptr;
  CScrollBarGump* messageBar = nullptr;
  CScrollBarGump* userBar = nullptr;
  CPanelGump* strips[9] = {};
  CButtonGump* minimizeButton = nullptr;
  CButtonGump* closeButton = nullptr;
  CButtonGump* conferenceArrow = nullptr;
  CButtonGump* commandArrow = nullptr;
  CButtonGump* windowGrip = nullptr;
  CButtonGump* paneGrip = nullptr;
  GumpHandle conferenceDropdown;
  GumpHandle commandDropdown;
  // (label, command) pairs.
  std::vector<std::pair<std::u16string, std::u16string>> conferences;
  std::vector<std::pair<std::u16string, std::u16string>> commands;

  int32_t GetSplitPaneWidth() const;
  int32_t GetSplitPaneHeight() const;
  void AddUserLine(std::u16string_view text, int32_t lineClass, int32_t nameStart,
                   int32_t nameEnd, const char* language);
  void AddConference(std::u16string_view name, bool needsPassword);
  void RemoveConference(std::u16string_view name);
  void OnChildDestroyed(CGump* child);
  void Layout();
  // The minimised image: art 2642, with the activity art 2643 when set.
  void RedrawFrameImage(bool withActivity);

  bool IsChatGump() const override { return true; }
  CGump* ChildAtPoint(int32_t x, int32_t y, CGump* exclude) override;
  bool HitTest(int32_t x, int32_t y) override;
  void Draw(const GumpRect& rect) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t, int32_t) override {}
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  void Resize(int32_t width, int32_t height, int32_t mode) override;
  void HandleKey(int32_t key) override;
  void HandleButtonPressed(int32_t id) override;
  void HandleChildEvent(std::u16string_view text, CGump* child) override;
  void HandleContentSizeChanged(int32_t position, int32_t range, int32_t tag) override;
  bool HandleLineEntered(std::u16string_view line, CGump* editor) override;
  void HandleScrollBarMove(int32_t position, int32_t range, CGump* bar) override;
  void HandleScrollBarButton(int32_t id, CGump* bar) override;
  void HandleDialogAccepted(CGump* dialog, const char16_t* text1, const char16_t* text2) override;
  void HandleFocusLost() override;

 private:
  void TakeFocus();
};

// The current chat window, or none.
CChatGump* GetChatGump();

// Resize-grip callbacks: the whole window (also used by the party chat) and
// the split pane.
void StartTextWindowResize(CGump* window);
void StartChatPaneResize(CGump* window);
