/*
 * Returns the login flow's globals to a known start, gives a test its own configuration directory,
 * and reads back the waiting box. ResetLoginState removes the screens first, then the shard
 * entries and connections, then clears flags and configuration. ConfigSandbox changes the working
 * directory, command line and data root of the whole process for as long as it lives.
 */
#include "tests/support/login_reset.h"

#include "ui/button.h"
#include "ui/dialogs.h"
#include "ui/simple_gumps.h"

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "core/cliloc.h"
#include "core/config.h"
#include "core/features.h"
#include "core/options.h"
#include "core/file_manager.h"
#include "core/process.h"
#include "core/process.h"
#include "core/text.h"
#include "core/wide_string.h"

#include "core/session.h"
#include "frontend/front_end.h"
#include "frontend/login_screens.h"
#include "frontend/profession.h"
#include "frontend/shard_list.h"
#include "frontend/char_creation.h"
#include "net/cipher.h"
#include "net/connection.h"
#include "handlers/game_connection.h"
#include "net/login_state.h"
#include "net/pinger.h"
#include "net/shards.h"
#include "platform/sockets.h"
#include "ui/dialogs.h"
#include "app/quit.h"

namespace login_test {

void FreeShardListAndConnections() {
  for (ShardEntry* e : g_ShardList) {
    // The main connection is left for DestroyAllConnections; the others are retired while the
    // entry holding their pointer still exists.
    if (e->connection != nullptr && e->connection != GetMainConnection())
      RetireConnection(e->connection);
    delete e;
  }
  // The entries are already deleted, so the list and the current entry are cleared before the
  // connections are destroyed, leaving no dangling pointers behind.
  g_ShardList.clear();
  g_CurrentShardEntry = nullptr;
  DestroyAllConnections();
}

void ResetLoginState() {
  // The front end's screens go first, quietly (as a close-all sweep).
  if (CShardListGump* s = ShardListScreen.Get()) delete s;
  if (CProfessionGump* s = ProfessionScreen.Get()) delete s;
  if (CCityMapGump* s = CityMapScreen.Get()) delete s;
  if (CCharCreationGump* s = CharCreationScreen.Get()) delete s;
  g_CreationChoices = CreationChoices{};
  AdvancedProfessionFlag = false;
  DeleteCharacterScreen();
  if (CMainMenuGump* s = LoginScreen.Get()) delete s;
  ResetFrontEndAccount();
  g_LastShardId = -1;
  g_ChosenShardId = 0;
  DoNotRememberFlag = false;
  FreeShardListAndConnections();
  SetLoginSeed(0);
  g_ConnectionLossNotice = false;
  g_ConnectionLossCountdown = 0;
  g_LoginConfirmed = false;
  g_LastKeepAliveTime = 0;
  g_InGameServer = false;
  g_EnteringWorld = false;
  InWorldFlag = false;
  GetServerPrompt() = ServerPrompt{};
  ForgetAccountPassword();
  ForgetAccountName();
  DeleteModalBox();
  DeleteCharacterScreen();
  g_Config.loginServerCount = 0;
  // AddTestLoginServer relies on this negative value to make the first server it adds the current
  // one.
  g_Config.currentLoginServer = -1;
  g_Quitting = false;
  DestroyPingMeasurer();
  SetUsesServerFiles(false);
  ResetLogoutState();
  platform::OverrideLocalHostIPv4(std::nullopt);
  // The hardware-metrics report would add a 0xD9 to every server list; the
  // login tests count packets, and the metrics tests turn it back on.
  SetBoolOption(u"CollectMetrics", false);
}

ConfigSandbox::ConfigSandbox() {
  char buffer[4096] = {};
  if (::getcwd(buffer, sizeof buffer - 1) != nullptr) oldCwd_ = buffer;
  // An empty oldCwd_ tells the destructor that there is no directory to return to, whether getcwd
  // or chdir failed.
  if (::chdir(dir_.Path().c_str()) != 0) oldCwd_.clear();
  commandLine_ = "-r " + dir_.Path();
  FileManager::shutdown();
  // The string is a member, so this pointer stays valid for the sandbox's whole life. It is set
  // between shutdown and init so that the file manager starts up with the new root.
  SetRawCommandLine(commandLine_.c_str());
  FileManager::init();
  ResetConfigState();
}

ConfigSandbox::~ConfigSandbox() {
  ResetConfigState();
  FileManager::shutdown();
  SetRawCommandLine("");
  // dir_ is destroyed only after this body, so the process tries to leave the temporary directory
  // first.
  if (!oldCwd_.empty() && ::chdir(oldCwd_.c_str()) != 0) oldCwd_.clear();
}

std::string ConfigSandbox::ConfigFileText() const {
  std::ifstream in(dir_.File("vl.cfg"), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool ConfigSandbox::ConfigFileHasLine(const std::string& line) const {
  // The line end is part of the search, so "key=1" does not match a line "key=12".
  return ConfigFileText().find(line + "\r\n") != std::string::npos;
}

void AddTestLoginServer(uint32_t address, uint16_t port) {
  // A full list leaves the configuration unchanged.
  if (g_Config.loginServerCount < 0 || g_Config.loginServerCount >= kMaxLoginServers) return;
  LoginServerEntry& entry = g_Config.loginServers[g_Config.loginServerCount++];
  std::memset(entry.host, 0, sizeof entry.host);
  entry.address = address;
  entry.port = port;
  if (g_Config.currentLoginServer < 0) g_Config.currentLoginServer = 0;
}

std::string ClilocText(int32_t number) {
  CWideString text;
  GetClilocString(text, number);
  const char16_t* wide = text.CStr();
  if (wide == nullptr) return {};
  // A UTF-16 unit needs at most three UTF-8 bytes, since a surrogate pair takes four for its two
  // units; the extra byte is for the terminator.
  std::string out(std::char_traits<char16_t>::length(wide) * 3 + 1, '\0');
  const size_t n = WideToUtf8(out.data(), wide, out.size());
  // The count includes the terminator, which is cut off here: for "Ok" n is 3 and two characters
  // stay.
  out.resize(n > 0 ? n - 1 : 0);
  return out;
}

}  // namespace login_test

namespace login_test {

WaitingBoxState CurrentWaitingBox() {
  WaitingBoxState state;
  CGump* gump = WaitingBox.Get();
  // The static_cast below checks nothing itself, so the kind must be confirmed first; otherwise
  // the default state, with shown false, is returned.
  if (!gump || !gump->IsWaitingGump()) return state;
  const auto* box = static_cast<const CWaitingGump*>(gump);
  state.shown = true;
  state.text = box->TextUtf8();
  state.unicode = box->unicode != 0;
  const CButtonGump* button = box->Button();
  state.buttonVisible = button && button->visible;
  return state;
}

bool WaitingBoxShows(const std::string& text, bool buttonVisible) {
  const WaitingBoxState state = CurrentWaitingBox();
  return state.shown && state.text == text && state.buttonVisible == buttonVisible;
}

}  // namespace login_test
