#include "tests/support/process_reset.h"

#include <cstring>

#include "app/startup.h"
#include "core/cliloc.h"
#include "core/config.h"
#include "core/file_manager.h"
#include "core/hues.h"
#include "core/language.h"
#include "core/memory.h"
#include "core/options.h"
#include "core/window_state.h"
#include "ui/ascii_font.h"
#include "ui/cursor.h"
#include "ui/draw.h"
#include "ui/factory.h"
#include "ui/gump.h"
#include "ui/gump_list.h"
#include "ui/unicode_font.h"
#include "windows/skills.h"
#include "world/targeting.h"
#include "world/terrain.h"
#include "world/player.h"
#include "world/target_request.h"
#include "world/walk.h"
#include "world/world_objects.h"

void ResetProcessStateBetweenTests() {
  // Windows a case left open (a menu bar its redraw made, say) would show
  // in the next case's frames and count among its windows.
  while (CGump* g = g_TopLevelHead) {
    if (!IsValidObject(g)) {
      g_TopLevelHead = g_TopLevelTail = nullptr;
      break;
    }
    delete g;
  }
  // Every option back to its default: a fixture that turned one on and did
  // not turn it off again changes what the next test draws or sends.
  ResetConfigDefaults();
  // A test that chose a language leaves the choice, its message table and
  // its string tables loaded; the next test's own table would be ignored.
  ShutdownLanguages();
  // A message table loaded without choosing a language stays otherwise.
  FreeClilocTable();
  SetCurrentShardName("");
  // The target lists and the walk's counters outlive the objects they name.
  ClearTargetingState();
  // A target cursor left up (and the answer it waits to give) would swallow
  // the next case's own request for one: a field's double-click asks for a
  // mobile only while no target cursor is up.
  TargetingFlag = false;
  ClearPendingTargetCallback();
  // A case that logged in leaves its player and the objects the shard sent:
  // the next case's wait for "the player is placed" would be met at once by
  // the old player, before its own login confirmation is handled.
  ReleaseAllWorldObjects();
  DeletePlayerObject();
  while (g_DynamicListHead) g_DynamicListHead->Release();
  ClearWalkState();
  // Fonts a fixture installed would draw texts the next test expects unseen.
  ShutdownAsciiFonts();
  // The Unicode renderer's spacing, edge and colour codes as it starts: a
  // fixture's narrow space would wrap the next test's texts onto fewer lines.
  SetSpaceWidth(kStartSpaceWidth);
  SetTextShadow(false);
  SetUnicodeColorCodes(false);
  // Start-up turns the software cursor on; a case that ran it would leave
  // the pointer drawn into every later frame, over whatever lies under it.
  SetSoftwareCursorEnabled(0);
  // Hues a test filled would recolour what the next one draws (a hued
  // mobile, a dragged item): the process starts with an empty table.
  std::memset(HueTable, 0, sizeof HueTable);
  // A case that drew on a 16-bit desktop leaves art converted to 5-6-5.
  SetUse565(false);
  // The client starts in 640x480; a test that entered a larger game area
  // would leave every later one drawing into it.
  if (GetScreenWidth() != 640 || GetScreenHeight() != 480) SetScreenResolution(640, 480);
  // So does the window's client area: one left at 800x600 would present
  // every later frame at that size, with the 640x480 picture in its corner.
  g_ClientWidth = 640;
  g_ClientHeight = 480;
  // The file manager's list names the files of the last test's data folder,
  // which are gone: opening one of them again ends the process.
  FileManager::shutdown();
  // A skills button pressed in one test would open the player's skill
  // window on the next test's first skill list.
  SetSkillGumpRequested(0);
  // A test that entered the world leaves its centre there; the next one's
  // player, never placed, would find its own objects out of range.
  InitWorldCenter();
  // Fixtures clear or replace window creators (the journal's, the options
  // window's...) for their own cases; the next test expects the program's.
  ClearGumpFactoryRegistrations();
  RegisterSubsystemHooks();
}
