// Puts the login flow's process-wide state back to its start, so each test
// begins from the same ground.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/process_helpers.h"

namespace login_test {

void ResetLoginState();

// Frees every shard entry (retiring their connections but the main one) and
// every connection, leaving no current entry.
void FreeShardListAndConnections();

// A private working directory that is also the data root, so the
// configuration the login code writes ("vl.cfg") lands there; the
// configuration state starts from its defaults and is reset again at the end.
class ConfigSandbox {
 public:
  ConfigSandbox();
  ~ConfigSandbox();
  ConfigSandbox(const ConfigSandbox&) = delete;
  ConfigSandbox& operator=(const ConfigSandbox&) = delete;

  // The text of "vl.cfg" in the sandbox ("" when there is none).
  std::string ConfigFileText() const;
  // True when "vl.cfg" holds the line "key=value".
  bool ConfigFileHasLine(const std::string& line) const;

 private:
  testsupport::TempDir dir_;
  std::string oldCwd_;
  std::string commandLine_;
};

// Appends a numeric login-server entry to the configuration's list and makes
// it current when none is.
void AddTestLoginServer(uint32_t address, uint16_t port);

// The text the message table gives for a number, as UTF-8.
std::string ClilocText(int32_t number);

// The waiting box the login code keeps, as a player would read it.
struct WaitingBoxState {
  bool shown = false;
  std::string text;  // UTF-8
  bool buttonVisible = false;
  bool unicode = false;
};
WaitingBoxState CurrentWaitingBox();
// True when the kept box shows the text with its button shown or hidden.
bool WaitingBoxShows(const std::string& text, bool buttonVisible = true);

}  // namespace login_test
