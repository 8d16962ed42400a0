// Message boxes, the waiting box, the sign and string-query windows and the
// name input, as the login flow and the server's prompts open them.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/gump.h"

// The modal one-button message box: `text` is NUL-terminated 8-bit text, or
// UTF-16 when `unicode` is set; a large box (320 pixels wider, 200 taller
// than its frame) cannot be moved and catches every click; with `logOut`
// confirming it logs out to the login screen; `framed` draws an inner frame.
// Confirming it shows `owner` again. Made the modal gump, linked at top level.
CGump* ShowMessageBox(const void* text, CGump* owner, int32_t large, int32_t logOut,
                      int32_t unicode, int32_t framed);
// The message box's confirm action (its button's callback).
void OnMessageBoxConfirm(CGump* box);
// What confirming a box with `logOut` does (log out to the login screen);
// the game windows register it.
void SetMessageBoxLogoutHandler(void (*handler)());

// A system message line in the game view and the journal: the world view
// registers its ShowSystemMessage, which every system text of the framework
// goes through; unset, nothing is shown.
void SetSystemMessageHandler(void (*handler)(int32_t hue, int32_t font, const char* text));
void ShowSystemText(int32_t hue, int32_t font, const char* text);

// The waiting box: the one modal box the login flow and the front end keep.
// Every box the login code shows is kept here; the box's death clears it.
extern GumpHandle WaitingBox;
bool HasModalBox();
void DeleteModalBox();
// A large modal waiting box with the busy cursor, kept as the waiting box;
// its button may be hidden.
CGump* ShowWaitingGump(std::string_view text, bool buttonVisible);
CGump* ShowWaitingGump(std::u16string_view text, bool buttonVisible);

// The sign window of an object; at most one per object.
bool HasSignGumpFor(uint32_t serial);
// A sign at (100, 100) showing the second text.
void ShowSignGump(uint32_t serial, uint16_t art, std::string_view text1, std::string_view text2);

// An input control waiting for a name reply takes it, commits and stops
// waiting; false when none waits.
bool DeliverNameToWaitingInput(std::string_view name);
// No input control waits for a name any more (the server cancelled the
// target).
void ForgetWaitingNameInput();
// Every gump but the world view.
void CloseAllGumpsExceptView();
// The width of the game area and of a gump image (0 when absent).
int GetGameAreaWidth();
int GetGumpArtWidth(uint16_t art);

#include "ui/button.h"
#include <string>
// A modal question with a yes and a no button; each button runs its
// callback with the prompt (pass DeleteGump for a "no" that only closes
// it). It becomes the modal gump; the caller links it.
class CYesNoGump : public CGump {
 public:
  CYesNoGump(const char* message, ButtonCallback yes, ButtonCallback no, CGump* owner);
  ~CYesNoGump() override;
  ButtonCallback yesCallback = nullptr;
  ButtonCallback noCallback = nullptr;
  GumpHandle ownerGump;
  int32_t dragging = 0;
  // The question as asked, and what the caller asks about (a serial, for
  // instance), kept for the callbacks.
  std::string message;
  uint32_t subject = 0;

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleEnterKey() override {}
  void HandleEscapeKey() override {}
  bool IsDisposable() const override { return false; }
};
