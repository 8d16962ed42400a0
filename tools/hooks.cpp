#include "tools/hooks.h"

#include "net/config_sync.h"
#include "services/messenger_windows.h"
#include "tools/desktop.h"
#include "tools/house_design_manager.h"
#include "tools/macros.h"
#include "tools/option_hues.h"
#include "tools/options_gump.h"
#include "windows/desktop_records.h"
#include "windows/hue_picker.h"

void RegisterToolsHooks() {
  RegisterOptionsWindow();

  // The model and the world view reach the house designer.
  InstallHouseDesignManager();

  // A window's button saves the desktop layout.
  SetDesktopSaver([] { SaveDesktop(); });
  // Accepting a GM's chat opens the chat window where the desktop keeps it.
  SetGmChatWindowOpener([] { OpenGmChatWindow(); });

  // A hue picker the options window opened gives its choice back.
  SetOptionHuePickedHandler(&ApplyPickedOptionHue);

  // A macro file the server pushed is read again.
  SetConfigFileReloader(CConfigSync::kMacrosKind, [] { LoadMacros(); });
}
