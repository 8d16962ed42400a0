/*
 * Brings the client up in a fixed order, runs the frame loop and takes everything down again.
 * WinMain announces its steps to an optional observer, and destroyers go on an exit list that the
 * runtime unwinds newest first, so that teardown mirrors start-up. What the session still holds
 * when the frame loop ends is released by hand at the end of WinMain; pointers that a destroyer
 * also frees are nulled there, so the later run finds nothing to free twice. OnSplashDone is
 * handed to the splash as its callback, opens the first screen and settles the first-launch
 * settings.
 */
#include "app/startup.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "app/hooks.h"
#include "audio/hooks.h"
#include "audio/music.h"
#include "audio/sound.h"
#include "core/anim_data.h"
#include "core/clock.h"
#include "core/config.h"
#include "core/data_files.h"
#include "core/equip_conv.h"
#include "core/features.h"
#include "core/file_manager.h"
#include "app/frame_loop.h"
#include "core/hues.h"
#include "core/language.h"
#include "app/main_window.h"
#include "core/options.h"
#include "core/patch.h"
#include "core/remap.h"
#include "core/report.h"
#include "app/session.h"
#include "frontend/credits.h"
#include "frontend/splash.h"
#include "frontend/video.h"
#include "handlers/hooks.h"
#include "net/connection.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/named_objects.h"
#include "platform/process.h"
#include "services/gms_sock.h"
#include "services/hooks.h"
#include "tools/hooks.h"
#include "services/help.h"
#include "services/igr.h"
#include "services/metrics.h"
#include "services/translation.h"
#include "ui/fonts.h"
#include "ui/hooks.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "view/cursor.h"
#include "view/gump_links.h"
#include "view/hooks.h"
#include "view/journal.h"
#include "view/light.h"
#include "view/speech.h"
#include "view/world_view.h"
#include "windows/hooks.h"
#include "windows/skills.h"
#include "world/abilities.h"
#include "world/cell_grid.h"
#include "world/hooks.h"
#include "world/multi_preview.h"
#include "world/pathfind.h"
#include "world/picking.h"
#include "world/player.h"
#include "world/spells.h"
#include "world/terrain.h"
#include "world/weather.h"
#include "world/world_objects.h"

namespace {

StartupObserver g_Observer = nullptr;

// The exit list: the runtime calls one trampoline per registration, in
// reverse order, and each runs the newest destroyer not yet run.
struct Destroyer {
  // Stored as a pointer, so the text must last until the process ends; string literals do.
  const char* name;
  void (*fn)();
};
std::array<Destroyer, 64> g_Destroyers{};
size_t g_DestroyerCount = 0;

// The entry is popped before its function runs. With three registered, the three exit calls run
// entries 2, 1 and 0; a call on an empty list does nothing.
void RunNewestDestroyer() {
  if (g_DestroyerCount == 0) return;
  const Destroyer d = g_Destroyers[--g_DestroyerCount];
  if (g_Observer) g_Observer("destroy", d.name);
  if (d.fn) d.fn();
}

void Step(const char* name) {
  if (g_Observer) g_Observer("step", name);
}

// The instance mapping that marks this process as the running client.
platform::NamedObject* g_InstanceMapping = nullptr;

// Runs at the end of WinMain and again from the exit list. Deleting null does nothing, so the
// second run has no effect.
void CloseInstanceMapping() {
  delete g_InstanceMapping;
  g_InstanceMapping = nullptr;
}

// COM and the common-controls library have no counterpart here; their
// steps stay so that the order of start-up and exit is unchanged.
void InitCom() {}
void ShutdownCom() {}
void InitCommonControls() {}

void FreeMobTypeTable() {
  delete g_MobTypeTable;
  g_MobTypeTable = nullptr;
}

// std::_Exit skips the exit list, so no registered destroyer runs on this path, unlike the
// std::exit of the window check in WinMain.
[[noreturn]] void RefuseAtOnce(const char* caption, const char* text) {
  platform::ShowMessageBox(caption, text, platform::MessageBoxIcon::Error);
  std::_Exit(1);
}

// Matches the flag as a whole word between spaces or the ends of the line: "a --headless" holds
// "--headless", but "--headlessx" does not. The flag must not be empty, or the search would not
// advance.
bool HasFlag(std::string_view commandLine, std::string_view flag) {
  size_t pos = 0;
  while ((pos = commandLine.find(flag, pos)) != std::string_view::npos) {
    const bool startOk = pos == 0 || commandLine[pos - 1] == ' ';
    const size_t end = pos + flag.size();
    const bool endOk = end == commandLine.size() || commandLine[end] == ' ';
    if (startOk && endOk) return true;
    pos = end;
  }
  return false;
}

// Turns resizing off on a 640x480 desktop, and on an 800x600 one when the play window is 800x600
// too. It never turns resizing on, so in other cases the configured value stands.
void ApplyWindowResizeRule() {
  int w = 0, h = 0;
  platform::GetDisplay().DesktopSize(w, h);
  bool off = w == 640 && h == 480;
  if (!off && w == 800 && h == 600) {
    int gw = 0, gh = 0;
    const char* size = GetStringOption(u"GamePlayWindowSize");
    // Both numbers must parse: a missing option or a text such as "800" leaves resizing as it was.
    off = size && std::sscanf(size, "%dx%d", &gw, &gh) == 2 && gw == 800 && gh == 600;
  }
  if (off) g_Config.allowWindowResize = false;
}

// Puts the word together low byte first, whatever the byte order of the machine: the bytes 40 01
// 00 00 give 0x140. A file that cannot be opened gives 0, a short one leaves the upper bytes 0,
// and a negative read count skips the loop.
uint32_t ReadFeatureWord() {
  uint32_t word = 0;
  auto file = platform::File::Open(MakeDataFilePath("entitled.def"), platform::OpenMode::Read);
  if (!file) return 0;
  uint8_t bytes[4] = {0, 0, 0, 0};
  const long long got = file->Read(bytes, sizeof bytes);
  for (long long i = 0; i < got && i < 4; ++i) word |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return word;
}

// A language code starting with "jpn" wins over the flags. The flag tests are not exclusive, so
// the last one that holds decides: 0x40 together with 0x100 gives 277.
int32_t ChooseSplashArt() {
  const char* code = GetLanguageCode();
  if (code && strncasecmp(code, "jpn", 3) == 0) return 274;
  const uint32_t flags = GetClientFeatureFlags();
  int32_t art = 271;
  if (flags & 0x40) art = 272;
  if (flags & 0x80) art = 273;
  if (flags & 0x100) art = 277;
  return art;
}

}  // namespace

void RegisterSubsystemHooks() {
  RegisterUiHooks();
  RegisterViewHooks();
  RegisterAudioHooks();
  RegisterWorldHooks();
  RegisterWindowsHooks();
  RegisterToolsHooks();
  RegisterServicesHooks();
  RegisterHandlersHooks();
  RegisterAppHooks();
}

void RegisterGumpFrameworkHandlers() {
  RegisterViewGumpLinks();
  RegisterWindowsGumpHandlers();
  RegisterServicesGumpHandlers();
}

void InstallApplicationHooks() {
  RegisterSubsystemHooks();
  SetToggleFullScreenHandler([] { PostFullScreenToggle(); });
  SetDisplaySwitchHandlers([] { SwitchToFullScreen(); }, [] { SwitchToWindowed(); });
  // The credits' own message loop passes the cursor timer's polls on.
  SetCreditsCursorPollHandler(kMsgCursorPoll, [] {
    platform::Message poll;
    poll.kind = kMsgCursorPoll;
    MainWindowProc(poll);
  });
}

void InitLanguageServices() {
  InitTranslationClient();
  SetTranslationSourceLanguage(GetLanguageCode());
}

// Makes one atexit call per entry, which is why RunNewestDestroyer pops one entry per call. When
// the list of 64 is full the error is reported and the destroyer is dropped, so raise the array
// size before adding steps beyond that.
void RegisterDestroyer(const char* name, void (*destroyer)()) {
  if (g_DestroyerCount >= g_Destroyers.size()) {
    ReportError("RegisterDestroyer - exit list full, %s not registered\n", name);
    return;
  }
  g_Destroyers[g_DestroyerCount++] = Destroyer{name, destroyer};
  std::atexit(RunNewestDestroyer);
}

// Null turns the reports off. The observer is still called while destroyers run, so it must stay
// callable until the process ends.
void SetStartupObserver(StartupObserver observer) { g_Observer = observer; }


int WinMain(void* instance, void*, char* commandLine, int showCommand) {
  InstallApplicationHooks();
  SetRawCommandLine(commandLine);
  // A string_view cannot be built from a null pointer, so a null command line counts as empty.
  const std::string_view line = commandLine ? commandLine : "";
  // A display that is already up is kept, and then "--headless" has no say.
  if (!platform::IsDisplayInitialised()) platform::InitDisplay(HasFlag(line, "--headless"));
  // "--screenshot FILE": the presented frame is written there as a PNG.
  if (const size_t at = line.find("--screenshot "); at != std::string_view::npos) {
    // 13 is the length of "--screenshot " with its space. The path ends at the next space, so it
    // cannot contain one; with no further space, find gives npos and substr keeps the whole rest.
    std::string_view rest = line.substr(at + 13);
    rest = rest.substr(0, rest.find(' '));
    if (!rest.empty()) SetScreenshotPath(std::string(rest));
  }
  platform::InstallTerminationHandlers();
  platform::Display& display = platform::GetDisplay();

  // 1. A pending patch is applied and the process ends.
  Step("ApplyPendingPatch");
  // When ApplyPendingPatch returns false, start-up carries on. No destroyer has been registered
  // yet at this point.
  if (HasPendingPatch() && ApplyPendingPatch()) return 0;

  // 2. The report log counts other running clients.
  Step("InitReportLog");
  InitReportLog();
  RegisterDestroyer("CloseReportLog", CloseReportLog);

  // 3. A running client's window.
  Step("FindClientWindow");
  if (platform::FindWindowByClass("Veltra Online")) {
    platform::ShowMessageBox("", "Another copy of VL is already running!",
                             platform::MessageBoxIcon::Information);
    // std::exit does run the exit list, which at this point holds just CloseReportLog from
    // WinMain.
    std::exit(0);
  }

  // 4. The parent process's executable name.
  Step("GetParentProcessName");
  GetParentProcessName();

  // 5. Data and tables.
  Step("InitTerrainModule");
  InitTerrainModule();
  RegisterDestroyer("ShutdownTerrainModule", ShutdownTerrainModule);
  Step("FileManager::init");
  FileManager::init();
  RegisterDestroyer("FileManager::shutdown", FileManager::shutdown);
  Step("BuildSpellTable");
  BuildSpellTable();
  Step("InitCursors");
  InitCursors();
  RegisterDestroyer("FreeCursors", FreeCursors);
  Step("LoadPalette");
  LoadPalette();
  RegisterDestroyer("FreePalette", FreePalette);
  Step("ClearCellGrid");
  ClearCellGrid();
  Step("InitRoofState");
  InitRoofState();
  Step("ResetJournal");
  ResetJournal();
  RegisterDestroyer("FreeJournal", FreeJournal);
  Step("InitWorldCenter");
  InitWorldCenter();
  Step("CreateIgrSessionMutex");
  CreateIgrSessionMutex();
  Step("LoadHues");
  LoadHues();
  Step("InitAsciiFonts");
  InitAsciiFonts();
  RegisterDestroyer("ShutdownAsciiFonts", ShutdownAsciiFonts);
  Step("InitCacheFilePath");
  InitCacheFilePath();
  // Comes after InitReportLog, which counts the other clients, and before OpenAllDataFiles, so a
  // second client stops before it opens those files.
  if (GetRunningInstanceCount() > 0)
    RefuseAtOnce("ERROR", "Another instance of VL is already running.");
  // Registered ahead of the opening, so that a std::exit from inside OpenAllDataFiles still runs
  // the shutdown.
  RegisterDestroyer("ShutdownDataFiles", ShutdownDataFiles);
  Step("OpenAllDataFiles");
  OpenAllDataFiles();
  Step("InitWorldObjects");
  InitWorldObjects();
  RegisterDestroyer("FreeTileData", FreeTileData);
  Step("LoadBodyConversions");
  LoadBodyConversions();
  Step("LoadEquipConversions");
  LoadEquipConversions();
  Step("LoadDefRemapTables");
  LoadDefRemapTables();
  RegisterDestroyer("FreeDefRemapTables", FreeDefRemapTables);
  Step("InitGumpSystem");
  InitGumpSystem();
  RegisterDestroyer("ShutdownGumpSystem", ShutdownGumpSystem);
  Step("InitCom");
  InitCom();
  g_CursorTimerId = 0;
  RegisterDestroyer("ShutdownCom", ShutdownCom);
  Step("InitClientSession");
  InitClientSession();
  RegisterDestroyer("ShutdownClientSession", ShutdownClientSession);
  Step("InitSoundDefaults");
  InitSoundDefaults();
  RegisterDestroyer("ReleaseSound", ReleaseSound);
  RegisterDestroyer("ShutdownMusic", ShutdownMusic);
  Step("InitPathfinder");
  InitPathfinder();
  RegisterDestroyer("ShutdownPathfinder", ShutdownPathfinder);
  Step("ClearAbilityMobileList");
  ClearAbilityMobileList();
  RegisterDestroyer("ReleaseUnicodeFonts", ReleaseUnicodeFonts);
  Step("InitWeather");
  InitWeather();
  RegisterDestroyer("ShutdownWeather", ShutdownWeather);
  Step("LoadAnimData");
  LoadAnimData();
  RegisterDestroyer("FreeAnimData", FreeAnimData);
  Step("LoadLightData");
  LoadLightData();
  RegisterDestroyer("FreeLightData", FreeLightData);
  Step("CMobTypeTable::Load");
  // A table that already exists is kept and loaded again, and no second destroyer is added for it.
  if (!g_MobTypeTable) {
    g_MobTypeTable = new CMobTypeTable();
    RegisterDestroyer("FreeMobTypeTable", FreeMobTypeTable);
  }
  g_MobTypeTable->Load();
  Step("InitHelp");
  InitHelp();

  // 6. Single-instance checks.
  Step("CheckSingleInstance");
  {
    // Another client shows in one of two ways: the creation fails, or it succeeds and reports that
    // the object existed. The object then moves to the heap so that it outlives this block and
    // marks the process until CloseInstanceMapping.
    auto mapping = platform::NamedObject::Create("VlClientApp", platform::NamedHold::Exclusive);
    if (!mapping.ok) RefuseAtOnce("ERROR", "Another instance of VL may already be running.");
    if (mapping.alreadyExisted) RefuseAtOnce("ERROR", "Another instance of VL is already running.");
    g_InstanceMapping = new platform::NamedObject(std::move(mapping.object));
  }
  if (platform::NamedObjectExists("VlPatchApp"))
    RefuseAtOnce("ERROR", "An instance of VL Patch is already running.");

  // 7. The desktop must show at least 16 bits per pixel.
  Step("CheckColourDepth");
  if (display.DesktopBitsPerPixel() < 16)
    RefuseAtOnce("Error: Color Mode",
                 "ERROR: Veltra Online requires that Windows be in 16-bit color mode in order "
                 "to run.\n\nPlease go to the Windows Display Settings in the Control Panel "
                 "and change the color setting before attempting to run VL.");

  // 8. The wait cursor while the rest comes up.
  display.SetWaitCursor(true);
  // Registered this late so that they run early: at exit the cursor timer is stopped before
  // FreeCursors and the other destroyers registered above take their data away.
  RegisterDestroyer("CloseInstanceMapping", CloseInstanceMapping);
  RegisterDestroyer("KillCursorTimer", KillCursorTimer);

  // 9.-12.
  Step("CreateMultiPreview");
  g_MultiPreview = new CMultiPreview();
  InitCommonControls();
  Step("LoadWordLists");
  LoadWordLists();
  ApplyWindowResizeRule();
  Step("BuildCursorImages");
  BuildCursorImages();
  Step("CreatePlayerObject");
  CreatePlayerObject();
  Step("LoadSkillNames");
  LoadSkillNames();

  // 13. The main window.
  Step("CreateMainWindow");
  CreateMainWindow(instance, commandLine, showCommand);
  if (display.IsSystemCursorShown()) display.ShowSystemCursor(false);
  SetSoftwareCursorEnabled(1);

  // 14.-19.
  Step("InitSound");
  InitSound();
  InitMusic();
  Step("CWinsockInit");
  // A local owner lets the shutdown below release it at a chosen point, after
  // DestroyAllConnections. std::exit does not unwind locals, so on that way out its destructor
  // does not run.
  auto winsock = std::make_unique<CWinsockInit>();
  Step("InitLanguages");
  InitLanguages();
  RegisterDestroyer("ShutdownLanguages", ShutdownLanguages);
  InitLanguageServices();
  RunStartupHarvest();
  Step("CreateMessengerSocket");
  // Replaces a socket that may already be there; deleting null does nothing.
  delete g_GMSSock;
  g_GMSSock = new CGMSSock();
  Step("LoadAcceleratorTable");
  LoadAcceleratorTable();
  display.SetWaitCursor(false);
  Step("CreateWorldView");
  CreateWorldView();
  g_SpeechEntry = new CSpeechEntry();
  TakeMainWindowFocus();

  // 20.-21.
  Step("CreateMainConnection");
  CreateMainConnection();
  RegisterDestroyer("CloseMainConnectionAtExit", CloseMainConnectionAtExit);
  g_StepTime = ClockNow();
  // The last destroyer WinMain registers is the first of them to run, so the flag is set before
  // the connection closes and before anything else is freed.
  RegisterDestroyer("SetExitingFlag", SetExitingFlag);

  // 22.-23. Feature flags and the splash.
  Step("ReadFeatureFlags");
  // The flags must be stored before the splash is chosen, because ChooseSplashArt reads them back
  // through GetClientFeatureFlags.
  SetClientFeatureFlags(ReadFeatureWord());
  Step("ShowSplash");
  ShowSplash(ChooseSplashArt(), 5000, OnSplashDone);

  // 24. The frame loop.
  Step("RunFrameLoop");
  const int quitCode = RunFrameLoop();

  // Shutdown.
  Step("Shutdown");
  {
    // With the lock held, the timer is not killed while another thread is inside a section guarded
    // by RenderLock. The block ends at once so that the deletions below run without the lock.
    std::lock_guard<std::recursive_mutex> guard(RenderLock);
    KillCursorTimer();
  }
  DeletePlayerObject();
  // Nulled after the delete because ShutdownClientSession, run later from the exit list, deletes
  // the same pointer. The same goes for g_GMSSock below.
  delete g_SpeechEntry;
  g_SpeechEntry = nullptr;
  DestroyAllConnections();
  winsock.reset();
  CloseVideo();
  CloseJournalSaveFile();
  if (g_MultiPreview) {
    g_MultiPreview->Reset();
    delete g_MultiPreview;
    g_MultiPreview = nullptr;
  }
  delete g_GMSSock;
  g_GMSSock = nullptr;
  CloseInstanceMapping();
  return quitCode;
}

// The first-launch flag is read once at the top and its key is written last, after the other
// first-launch keys, so a run cut short in between still counts as the first.
void OnSplashDone(int32_t) {
  const bool firstLaunch = g_Config.clientFirstLaunch;
  if (GetBoolOption(u"ShowIntroAnim") || firstLaunch) {
    // The video screen belongs to the gump list from here on.
    new CVideoScreenGump("intro.bik", kNextScreenLogin, 1);
  } else {
    ShowMainMenuGump();
  }
  RefreshLanguageIndex();
  const int language = GetLanguageIndex();
  PlayerSpeechStyle.hue = 52;

  // Room for any 32-bit value: "-2147483648" takes 11 characters and the terminator.
  char number[16];
  if (firstLaunch) {
    for (const char16_t* font : {u"ChatFontNumber", u"BarkFontNumber", u"PopupHelpTextFont",
                                 u"ToolTipFont"})
      SetFontOption(font, GetFontOptionDefault(font));
    // Read back after the reset above, so the value written is the one now in force.
    std::snprintf(number, sizeof number, "%d", GetFontOption(u"ChatFontNumber"));
    WriteConfigKey(kCfgChatFontNumber, number, false);
    std::snprintf(number, sizeof number, "%d", GetFontOption(u"BarkFontNumber"));
    WriteConfigKey(kCfgBarkFontNumber, number, false);
    WriteConfigKey(kCfgGamePlayWindowSize, "800x600", false);
  }
  // In these two languages a chat or bark font number above 2 goes back to its default: 3 is
  // replaced and written to the configuration, while 2 is kept and nothing is written.
  if (language == 1 || language == 2) {
    const struct {
      const char16_t* name;
      ConfigKeyId key;
    } fonts[] = {{u"ChatFontNumber", kCfgChatFontNumber}, {u"BarkFontNumber", kCfgBarkFontNumber}};
    for (const auto& f : fonts) {
      if (GetFontOption(f.name) <= 2) continue;
      const int32_t value = GetFontOptionDefault(f.name);
      SetFontOption(f.name, value);
      std::snprintf(number, sizeof number, "%d", value);
      WriteConfigKey(f.key, number, false);
    }
  }
  if (firstLaunch) WriteConfigKey(kCfgClientFirstLaunch, "no", false);
}
