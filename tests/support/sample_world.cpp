#include "tests/support/sample_world.h"

#include <cstdint>
#include <cstdio>
#include <span>

#include "core/safe_write.h"
#include "platform/files.h"
#include "tests/support/data_writers.h"
#include "tests/support/desktop_writer.h"
#include "tests/support/mpeg_writers.h"
#include "tests/support/video_writer.h"

namespace testsupport {

bool WriteSampleWorld(const std::string& dir) {
  if (!platform::MakeDirectories(dir)) {
    std::fprintf(stderr, "cannot create %s\n", dir.c_str());
    return false;
  }
  if (!WriteSampleDataDirectory(dir) || !WriteSampleMusic(dir)) {
    std::fprintf(stderr, "cannot write the sample data in %s\n", dir.c_str());
    return false;
  }
  // The layout a character without a desktop file of its own starts with.
  if (!SafeRewriteFile(dir + "/desktop.nwb",
                       std::span<const uint8_t>(testdata::DefaultDesktopLayout()))) {
    std::fprintf(stderr, "cannot write the default desktop in %s\n", dir.c_str());
    return false;
  }
  // A short intro: two seconds of colours fading from dark blue to gold,
  // with a tone; the client plays it on its first launch or with the intro
  // option.
  VideoClipShape intro;
  for (int i = 0; i < 30; ++i)
    intro.colours.push_back(uint32_t(20 + i * 7) << 16 | uint32_t(20 + i * 5) << 8 |
                            uint32_t(120 - i * 3));
  intro.soundSeconds = 2;
  if (!WriteVideoClip(dir + "/music/intro.bik", intro)) {
    std::fprintf(stderr, "cannot write the intro clip in %s\n", dir.c_str());
    return false;
  }
  return true;
}

}  // namespace testsupport
