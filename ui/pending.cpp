// Stand-ins for gump-framework services that later work builds.
#include "ui/fonts.h"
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
