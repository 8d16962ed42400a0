/*
 * Creates and removes the message boxes, waiting boxes and sign gumps, and passes system text on
 * to a registered handler. Both kinds of box are waiting gumps made modal before they are linked,
 * but only waiting boxes are remembered in WaitingBox, so HasModalBox and DeleteModalBox don't see
 * message boxes. Those end in OnMessageBoxConfirm, which shows the owner again and may log out.
 */
#include "ui/dialogs.h"

#include <string>

#include "ui/button.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "ui/simple_gumps.h"
#include "core/session_end.h"

GumpHandle WaitingBox;

namespace {
void (*g_MessageBoxLogoutHandler)() = nullptr;
void (*g_SystemMessageHandler)(int32_t, int32_t, const char*) = nullptr;
}  // namespace

void SetMessageBoxLogoutHandler(void (*handler)()) { g_MessageBoxLogoutHandler = handler; }

void SetSystemMessageHandler(void (*handler)(int32_t hue, int32_t font, const char* text)) {
  g_SystemMessageHandler = handler;
}

// Without a registered handler the text is dropped.
void ShowSystemText(int32_t hue, int32_t font, const char* text) {
  if (g_SystemMessageHandler) g_SystemMessageHandler(hue, font, text);
}

CGump* ShowMessageBox(const void* text, CGump* owner, int32_t large, int32_t logOut,
                      int32_t unicode, int32_t framed) {
  auto* box = new CWaitingGump(-1, -1, text, owner, 0, large, logOut, unicode, framed);
  ModalGump = box;
  box->Link(nullptr);
  return box;
}

void OnMessageBoxConfirm(CGump* gump) {
  if (!gump || !IsValidObject(gump) || !gump->IsWaitingGump()) return;
  auto* box = static_cast<CWaitingGump*>(gump);
  if (CGump* owner = box->ownerGump.Get()) owner->visible = 1;
  if (WaitingBox.Get() == box) WaitingBox.Reset();
  if (box->logOut) {
    // The logout handler may delete the box itself; the handle then gives null, and the box is not
    // deleted twice.
    GumpHandle self(box);
    if (g_MessageBoxLogoutHandler) g_MessageBoxLogoutHandler();
    // Logging out closes the windows; a box left over goes now.
    if (CGump* left = self.Get()) delete left;
    return;
  }
  delete box;
}

bool HasModalBox() { return WaitingBox.Get() != nullptr; }

void DeleteModalBox() {
  CGump* box = WaitingBox.Get();
  // Cleared before the delete, so HasModalBox is already false while the box is destroyed.
  WaitingBox.Reset();
  if (box) delete box;
}

namespace {
CGump* ShowWaiting(const void* text, int32_t unicode, bool buttonVisible) {
  auto* box = new CWaitingGump(-1, -1, text, nullptr, 1, 1, 0, unicode, 0);
  if (CButtonGump* button = box->Button()) button->visible = buttonVisible ? 1 : 0;
  ModalGump = box;
  box->Link(nullptr);
  WaitingBox = box;
  return box;
}
}  // namespace

CGump* ShowWaitingGump(std::string_view text, bool buttonVisible) {
  // A view need not end in a zero, so the copy supplies the terminator c_str() promises.
  const std::string copy(text);
  return ShowWaiting(copy.c_str(), 0, buttonVisible);
}

CGump* ShowWaitingGump(std::u16string_view text, bool buttonVisible) {
  const std::u16string copy(text);
  return ShowWaiting(copy.c_str(), 1, buttonVisible);
}

bool HasSignGumpFor(uint32_t serial) {
  for (CGump* g = g_TopLevelHead; g; g = g->next) {
    // Ends the search at an invalid gump, whose `next` can't be followed.
    if (!IsValidObject(g)) return false;
    if (g->IsSignGump() && g->ownerSerial == serial) return true;
  }
  return false;
}

void ShowSignGump(uint32_t serial, uint16_t art, std::string_view text1, std::string_view text2) {
  // The world object is bound once the world model can be asked for it;
  // the serial already ties the sign to its object.
  auto* sign = new CSignGump(100, 100, art, text1, text2, nullptr);
  // Set before linking, so HasSignGumpFor can match the sign once it is in the list.
  sign->ownerSerial = serial;
  sign->Link(nullptr);
}
