// Stand-ins for gump-framework services that later work builds.
#include "platform/display.h"
#include "ui/fonts.h"
#include "ui/gump.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"

// No gump lists yet.
void InitGumpSystem() {}
// Nothing to delete.
void ShutdownGumpSystem() {}
// No gumps to update.
void UpdateGumpsPerFrame() {}
// Nothing to redraw.
void RedrawScreenRect(const ScreenRect&, int) {}

int32_t ToolTipFontSetting = 1;
CGump* FocusedGump = nullptr;
// A bare gump.
CGump::CGump() = default;
// Clears the focus when this gump held it.
CGump::~CGump() {
  if (FocusedGump == this) FocusedGump = nullptr;
}
// Ignores the key.
void CGump::HandleKey(int32_t) {}
// Ignores the change.
void CGump::HandleChildChanged(CGump*) {}
// Not an input control.
bool CGump::IsInputControl() const { return false; }
// Not an input control.
bool CGump::IsUnicodeInputControl() const { return false; }
// Not the options window.
bool CGump::IsOptionsGump() const { return false; }
// Gumps have no position yet.
void CGump::ClampToScreen() {}
// There is no gump list yet.
void CGump::BringToFront(int32_t) {}

bool FullScreenFlag = false;
ViewportOffsetT ViewportOffset;
// Only sets the flag: the presentation is not built yet.
void CreatePrimarySurface() { FullScreenFlag = true; }
// Only clears the flag.
void ReleaseDirectDraw() { FullScreenFlag = false; }
// No back buffer yet.
void RebuildBackBufferDC() {}
// Shows the text in a platform message box; no gump yet.
CGump* ShowMessageBox(const char* text, CGump*, int32_t, int32_t, int32_t, int32_t) {
  platform::ShowMessageBox("", text ? text : "");
  return nullptr;
}

#include <cstring>
#include <set>
#include <string>

#include "net/pending_calls.h"
#include "ui/dialogs.h"

namespace {
bool g_ModalBoxStandIn = false;
std::set<uint32_t> g_SignsStandIn;
}  // namespace
// Whether a stand-in box is up.
bool HasModalBox() { return g_ModalBoxStandIn; }
// Records the deletion and forgets the box.
void DeleteModalBox() {
  if (g_ModalBoxStandIn) NotePendingCall("DeleteModalBox");
  g_ModalBoxStandIn = false;
}
// Records the text and remembers a box.
void ShowMessageBox(std::string_view text, int style) {
  NotePendingCall("ShowMessageBox:" + std::to_string(style) + ":" + std::string(text));
  g_ModalBoxStandIn = true;
}
// Records the text and remembers a box.
void ShowWaitingGump(std::string_view text, bool buttonVisible) {
  NotePendingCall(std::string("ShowWaitingGump:") + (buttonVisible ? "1:" : "0:") +
                  std::string(text));
  g_ModalBoxStandIn = true;
}
// Whether a stand-in sign was shown for the object.
bool HasSignGumpFor(uint32_t serial) { return g_SignsStandIn.count(serial) != 0; }
// Records the sign and remembers its object.
void ShowSignGump(uint32_t serial, uint16_t art, std::string_view text1, std::string_view text2) {
  g_SignsStandIn.insert(serial);
  NotePendingCall("ShowSignGump:" + std::to_string(art) + ":" + std::string(text1) + ":" +
                  std::string(text2));
}
// Records the query.
void ShowStringQueryGump(uint32_t serial, uint16_t parentId, std::string_view text1, uint8_t,
                         uint8_t, uint32_t, std::string_view text2) {
  NotePendingCall("ShowStringQueryGump:" + std::to_string(serial) + ":" +
                  std::to_string(parentId) + ":" + std::string(text1) + ":" + std::string(text2));
}
// No input waits for a name.
bool DeliverNameToWaitingInput(std::string_view) { return false; }
// Records the call.
void CloseAllGumpsExceptView() { NotePendingCall("CloseAllGumpsExceptView"); }
// The 640-pixel game area.
int GetGameAreaWidth() { return 640; }
// No gump images are loaded.
int GetGumpArtWidth(uint16_t) { return 0; }
// Nothing to select.
void SelectPlainFontStyle() {}
