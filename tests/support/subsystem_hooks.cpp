// Registers the subsystems' handlers with the settings store and the data
// readers before any test runs, as start-up does in the client, so that a
// setting or a data patch acts in a test as it does in the program.
#include <gtest/gtest.h>

#include "audio/hooks.h"
#include "services/hooks.h"
#include "ui/hooks.h"
#include "view/hooks.h"
#include "windows/hooks.h"
#include "world/hooks.h"

namespace {

class SubsystemHooks : public ::testing::Environment {
 public:
  void SetUp() override {
    RegisterUiHooks();
    RegisterViewHooks();
    RegisterAudioHooks();
    RegisterWorldHooks();
    RegisterWindowsHooks();
    RegisterServicesHooks();
  }
};

[[maybe_unused]] ::testing::Environment* const g_SubsystemHooks =
    ::testing::AddGlobalTestEnvironment(new SubsystemHooks);

}  // namespace
