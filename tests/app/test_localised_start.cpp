// The whole client started on a data directory with a German locale speaks
// German where the German messages have a text and English elsewhere.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/cliloc.h"
#include "core/language.h"
#include "app/startup.h"
#include "platform/display.h"
#include "platform/named_objects.h"
#include "tests/support/startup_data.h"
#include "tests/support/message_writers.h"
#include "tests/support/process_helpers.h"
#include "windows/skills.h"

namespace {

// Keeps just the low byte of each unit, which is enough for the ASCII texts used here. A null
// string gives an empty result.
std::string Narrow(const CWideString& s) {
  std::string out;
  for (const char16_t* p = s.CStr(); p && *p; ++p) out += static_cast<char>(*p);
  return out;
}

// Runs in the child process of the exit test. Codes 5 and 6 tell a failed setup from a wrong
// result, which exits with 0 but prints other text.
[[noreturn]] void RunGermanClient(const std::string& dir) {
  if (chdir(dir.c_str()) != 0) std::_Exit(5);
  if (!testsupport::WriteStartupData(dir)) std::_Exit(6);
  // LC_ALL outranks both of these, and clearing them leaves a single source for the locale.
  unsetenv("LC_MESSAGES");
  unsetenv("LANG");
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  platform::InitDisplay(true);
  platform::Message quit;
  quit.kind = platform::kMsgQuit;
  // The quit message is queued before WinMain starts, so the client goes through its start-up and
  // then leaves its loop instead of running on.
  platform::GetDisplay().PostMessage(quit);
  char line[] = "--headless";
  WinMain(nullptr, nullptr, line, 1);
  // The destroyers run at exit, so the messages are still loaded here.
  CWideString greeting, farewell, skill;
  GetClilocString(greeting, 500000);
  GetClilocString(farewell, 500001);
  GetClilocString(skill, 1044060);
  // Puts "Welt" in the place of ~1_WHO~, turning "Hallo, ~1_WHO~!" into "Hallo, Welt!".
  FormatClilocWithArgString(greeting, u"Welt", 500000);
  const CWideString slot(g_SkillTable.LocalisedName(0));
  std::fprintf(stderr, "code=%s index=%d greeting=%s farewell=%s skill=%s slot=%s\n",
               GetLanguageCode(), GetLanguageIndex(), Narrow(greeting).c_str(),
               Narrow(farewell).c_str(), Narrow(skill).c_str(), Narrow(slot).c_str());
  // Leaves without running exit handlers or static destructors, so the exit code and the printed
  // line are the whole result.
  std::_Exit(0);
}

TEST(LocalisedStart, GermanLocaleShowsGermanMessagesWhereTheyExist) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testsupport::TempDir locks;
  platform::SetNamedObjectDirectory(locks.Path());
  testsupport::TempDir data;
  using testsupport::WriteBytes;
  WriteBytes(data.File("language/langcode.iff"),
             testsupport::LanguageListIff({{"ENU", 101, "English", "United States"},
                                           {"DEU", 7, "Deutsch", "Deutschland"}}));
  WriteBytes(data.File("cliloc.enu"),
             testsupport::ClilocFile({{500000, "Hello, ~1_WHO~!"},
                                      {500001, "Goodbye"},
                                      {1044060, "Alchemy"}}));
  // The German file has no entry 500001, so the farewell must come from the English file while the
  // other two texts are German.
  WriteBytes(data.File("cliloc.deu"),
             testsupport::ClilocFile({{500000, "Hallo, ~1_WHO~!"}, {1044060, "Alchemie"}}));
  EXPECT_EXIT(RunGermanClient(data.Path()), ::testing::ExitedWithCode(0),
              "code=deu index=3 greeting=Hallo, Welt! farewell=Goodbye skill=Alchemie slot=Alchemie");
  platform::SetNamedObjectDirectory("");
}

}  // namespace
