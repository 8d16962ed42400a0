// A server window still open when the client ends is deleted by the gump
// system's destroyer, which the runtime's exit runs after the main
// thread's thread-storage destructors (the element block cache's closer
// among them): its elements are freed that late, and none of their blocks
// may be left behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display.h"
#include "ui/gump_manager.h"
#include "ui/screen.h"
#include "ui/server_gumps.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The destroyer as the client registers it, then a leak check of what the
// exit has freed so far: a block kept by the cache would be unreachable.
void ShutdownGumpsThenCheckLeaks() {
  ShutdownGumpSystem();
#if defined(__SANITIZE_ADDRESS__)
  if (__lsan_do_recoverable_leak_check() != 0) std::_Exit(3);
#endif
}

TEST(ElementCacheAtExit, AServerWindowOpenAtExitIsFreedWithoutLosingABlock) {
  EXPECT_EXIT(
      {
        platform::InitDisplay(true);
        InitGumpSystem();
        EnsureBackBuffer();
        std::string layout;
        for (int i = 0; i < 300; ++i)
          layout += "{ checkertrans " + std::to_string(i % 50) + " 0 10 10 }{ group " +
                    std::to_string(i) + " }{ endgroup }";
        const std::vector<std::u16string> lines;
        auto* gump = new CGenericGump(10, 10, layout, lines, 0x1234, 77);
        if (gump->elements.empty()) std::_Exit(2);
        std::atexit(&ShutdownGumpsThenCheckLeaks);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
