// The decoder's tables stay readable while the process's exit list runs:
// the music worker decodes until a destroyer on that list stops it, and the
// tables are built on its first frame, after that destroyer was registered.
// A fresh process (this binary, run again for the probe below) registers an
// exit handler that decodes, then builds the tables, then exits.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "audio/mpeg_audio.h"
#include "tests/support/mpeg_writers.h"

namespace {

std::vector<uint8_t>& Stream() {
  // Never destroyed: the exit handler below reads it.
  static auto* bytes = new std::vector<uint8_t>();
  return *bytes;
}

void DecodeSome() {
  CMpegAudioDecoder decoder;
  if (decoder.Open(Stream()) != 0) return;
  std::vector<uint8_t> pcm(16384);
  decoder.Read(pcm.data(), int32_t(pcm.size()));
}

TEST(MpegTablesAtExit, ProbeDecodesFromTheExitList) {
  if (!std::getenv("VL_MPEG_EXIT_PROBE")) GTEST_SKIP() << "run by the test below";
  testsupport::EncodeOptions options;
  options.encoder = "libmp3lame";
  options.bitRate = 128000;
  Stream() = testsupport::EncodeMpegAudio(testsupport::MakeMelody(44100, 2, 0.5), options);
  ASSERT_FALSE(Stream().empty());
  std::atexit(&DecodeSome);
  DecodeSome();  // the tables are built here, after the handler was registered
  std::exit(0);
}

TEST(MpegTablesAtExit, ADecodeWhileTheProcessExitsReadsLiveTables) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("VL_MPEG_EXIT_PROBE", "1", 1);
    // The probe runs whole, whatever shard of the tests this process runs.
    unsetenv("GTEST_TOTAL_SHARDS");
    unsetenv("GTEST_SHARD_INDEX");
    // Leaks of the probe's own run are not the question here.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    execl("/proc/self/exe", "test_audio", "--gtest_filter=MpegTablesAtExit.Probe*", nullptr);
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
