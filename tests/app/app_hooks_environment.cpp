// The application's own handlers (the main window's display switch) besides
// the subsystems', registered before the application tests run.
#include <gtest/gtest.h>

#include "app/startup.h"

namespace {

class ApplicationHooks : public ::testing::Environment {
 public:
  void SetUp() override { InstallApplicationHooks(); }
};

[[maybe_unused]] ::testing::Environment* const g_ApplicationHooks =
    ::testing::AddGlobalTestEnvironment(new ApplicationHooks);

}  // namespace
