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
