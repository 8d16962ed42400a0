// The window in which the player talks with a game master over the
// messenger channel. One exists at a time (g_GmChatGump).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "services/gm_chat_lists.h"

class CButtonGump;

class CGmChatGump : public CPanelGump {
 public:
  // Announces itself to the server (code 10) and links at the top level.
  CGmChatGump(int32_t x, int32_t y, int32_t width, int32_t height, int32_t gmId,
              std::u16string_view gmName);
  // Ends the session (code 11) and clears the global.
  ~CGmChatGump() override;

  CButtonGump* minimizeButton = nullptr;
  CButtonGump* resizeGrip = nullptr;
  CButtonGump* closeButton = nullptr;
  CGmChatLineListGump* titleList = nullptr;
  CGmChatLineListGump* inputList = nullptr;
  CGmChatLineListGump* messageList = nullptr;
  CGmChatScrollBarGump* scrollBar = nullptr;
  // Top, bottom, title separator, input separator, left, right, title-row piece.
  CGmChatPanelGump* strips[7] = {};
  int32_t inputAreaHeight = 120;
  int32_t gmId = 0;
  std::u16string gmName;  // at most 255 units
  int32_t dragging = 0;
  int32_t clickState = 0;  // 0 none, 1 one press waiting, 2 double click
  uint32_t firstPressTick = 0;

  // Adds a line in the colours of its class.
  void AddLine(std::u16string_view text, int32_t lineClass, int32_t extra1, int32_t extra2,
               const char* language);
  // Sends the entered text to the GM (code 12); true keeps the line.
  bool SendTypedLine(std::u16string_view text);
  // Rebuilds the strips and places the children for the current size.
  void Layout();
  // Frame 1: the minimised look.
  void RebuildMinimizedImage();

  bool IsGmChatGump() const override { return true; }
  bool IsGmChatPart() const override { return true; }
  bool IsTextWindowPart() const override { return false; }
  CGump* ChildAtPoint(int32_t x, int32_t y, CGump* exclude) override;
  bool HitTest(int32_t x, int32_t y) override;
  void SaveBackground(const GumpRect& rect) override;
  void Draw(const GumpRect& rect) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t, int32_t) override {}
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  void Resize(int32_t width, int32_t height, int32_t mode) override;
  void HandleKey(int32_t key) override;
  void HandleFocusLost() override;
  void HandleChildEvent(std::u16string_view text, CGump* child) override;
  bool HandleLineEntered(std::u16string_view text, CGump* lineList) override;

 private:
  void TakeFocus();
};
extern CGmChatGump* g_GmChatGump;
