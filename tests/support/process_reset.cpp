#include "tests/support/process_reset.h"

#include "audio/hooks.h"
#include "core/language.h"
#include "services/hooks.h"
#include "tools/hooks.h"
#include "ui/factory.h"
#include "ui/hooks.h"
#include "view/hooks.h"
#include "windows/hooks.h"
#include "world/hooks.h"
#include "world/terrain.h"

void RegisterStartupHooks() {
  RegisterUiHooks();
  RegisterViewHooks();
  RegisterAudioHooks();
  RegisterWorldHooks();
  RegisterWindowsHooks();
  RegisterToolsHooks();
  RegisterServicesHooks();
}

void ResetProcessStateBetweenTests() {
  // A test that chose a language leaves the choice, its message table and
  // its string tables loaded; the next test's own table would be ignored.
  ShutdownLanguages();
  // A test that entered the world leaves its centre there; the next one's
  // player, never placed, would find its own objects out of range.
  InitWorldCenter();
  // Fixtures clear or replace window creators (the journal's, the options
  // window's...) for their own cases; the next test expects the program's.
  ClearGumpFactoryRegistrations();
  RegisterStartupHooks();
}
