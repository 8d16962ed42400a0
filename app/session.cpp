#include "app/session.h"

#include <cstdio>
#include <new>
#include <string>

#include "app/frame_loop.h"
#include "app/main_window.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/report.h"
#include "core/options.h"
#include "core/session.h"
#include "net/login_state.h"
#include "net/shards.h"
#include "platform/files.h"
#include "services/gms_sock.h"
#include "services/igr.h"
#include "tools/macros.h"
#include "view/speech.h"
#include "world/player.h"

namespace {
bool g_SessionStarted = false;
char g_CurrentDirectory[261] = {};
}  // namespace

void InitClientSession() {
  if (g_SessionStarted) return;
  g_SessionStarted = true;

  std::set_new_handler(OnOutOfMemory);

  std::snprintf(g_CharacterName, sizeof g_CharacterName, "%s", "VL Player");
  ForgetAccountName();
  ForgetAccountPassword();
  g_GameClock = GameClock{};
  g_PlayerSerial = 0;
  g_TickInterval = 50;
  PlayerSpeechStyle.hue = 52;
  PlayerSpeechStyle.font = 3;
  g_EmoteHue = 995;
  g_SecondFont = 3;
  g_PartyMessageColour = 144;
  g_InstallMode = 1;
  std::snprintf(g_CurrentDirectory, sizeof g_CurrentDirectory, "%s",
                platform::CurrentDirectory().c_str());

  ReadIgrRegistry();

  g_Config.nextLoginKey = 0;
  g_Config.defaultChar = 0;
  LoadConfigFile("vl.cfg", true);
  // The login-server list lives in the file "vl.cfg" names ("login.cfg"
  // unless it names another).
  const std::string second = g_Config.loginServerFile;
  LoadConfigFile(second.empty() ? "login.cfg" : second.c_str(), false);
  PlayerSpeechStyle.hue = 52;

  LoadCharData();
  SetMacroPasteHandler(&PasteClipboard);
  LoadMacros();
  LoadSpeechKeywords();

  ClearServerAndCharacterLists();
  g_SpeechBudget.spent = 0;
  g_SpeechBudget.lastDecay = ClockNow();

  ComputeFacetMask();
}

void ShutdownClientSession() {
  if (!g_SessionStarted) return;
  ClearServerAndCharacterLists();
  FreeSpeechKeywords();
  // An exit from the world (the quit action) ends the process without the
  // frame loop's shutdown: the speech line and the messenger socket go here.
  delete g_SpeechEntry;
  g_SpeechEntry = nullptr;
  delete g_GMSSock;
  g_GMSSock = nullptr;
  FreeMacros();
  g_SessionStarted = false;
}

