// Every system message, tooltip and property line is looked up and filled:
// GetClilocString and FormatClilocText on a short and a long message with
// three arguments, over a table of 20000 messages.
#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>

#include "core/cliloc.h"
#include "core/language.h"
#include "tests/support/message_writers.h"
#include "tests/support/process_helpers.h"

namespace {

constexpr int32_t kShort = 1050000;
constexpr int32_t kLong = 1050001;

struct Messages {
  testsupport::TempDir dir;
  Messages() {
    std::vector<testsupport::ClilocRecord> records;
    // Numbers run from 1000000 in steps of 3, so 1000003, used in the third argument below,
    // belongs to the record "Message number 1".
    for (uint32_t i = 0; i < 20000; ++i)
      records.push_back({1000000 + i * 3, "Message number " + std::to_string(i)});
    records.push_back({kShort, "~1_NAME~ gives you ~2_AMOUNT~ ~3_ITEM~."});
    std::string longText;
    for (int i = 0; i < 12; ++i)
      longText += "The <b>~1_NAME~</b> offers ~2_AMOUNT~ pieces of ~3_ITEM~ \xC3\xA9t\xC3\xA9 ";
    records.push_back({kLong, longText});
    testsupport::WriteBytes(dir.File("cliloc.enu"), testsupport::ClilocFile(records));
    char cwd[4096];
    // The working directory is switched so that InitLanguages runs beside the written file, then
    // restored. The old path must be known before the switch; if either call fails, the languages
    // are not loaded.
    if (!getcwd(cwd, sizeof cwd) || chdir(dir.Path().c_str()) != 0) return;
    InitLanguages();
    if (chdir(cwd) != 0) return;
  }
  // The destructor body runs before `dir` is destroyed, so the languages shut down while the
  // directory object still exists.
  ~Messages() { ShutdownLanguages(); }
};

Messages& Table() {
  static Messages messages;
  return messages;
}

void BM_GetClilocString(benchmark::State& state) {
  Table();
  const int32_t number = static_cast<int32_t>(state.range(0));
  CWideString text;
  for (auto _ : state) {
    GetClilocString(text, number);
    benchmark::DoNotOptimize(text.CStr());
  }
}
BENCHMARK(BM_GetClilocString)->Arg(kShort)->Arg(kLong);

void BM_FormatClilocText(benchmark::State& state) {
  Table();
  const int32_t number = static_cast<int32_t>(state.range(0));
  CWideString source;
  GetClilocString(source, number);
  const CWideString args[3] = {CWideString(u"Ann the Smith"), CWideString(u"12"),
                               CWideString(u"#1000003")};
  CWideString text;
  for (auto _ : state) {
    // Formatting works on `text` itself, so each pass needs a fresh copy with its placeholders
    // intact. The cost of that copy is part of the measured time.
    text = source;
    FormatClilocText(text, args, 3, number);
    benchmark::DoNotOptimize(text.CStr());
  }
}
BENCHMARK(BM_FormatClilocText)->Arg(kShort)->Arg(kLong);

void BM_LookupAndFillFromArgString(benchmark::State& state) {
  Table();
  const int32_t number = static_cast<int32_t>(state.range(0));
  CWideString text;
  for (auto _ : state) {
    GetClilocString(text, number);
    // The tabs separate the same three arguments that BM_FormatClilocText passes as an array.
    FormatClilocWithArgString(text, u"Ann the Smith\t12\t#1000003", number);
    benchmark::DoNotOptimize(text.CStr());
  }
}
BENCHMARK(BM_LookupAndFillFromArgString)->Arg(kShort)->Arg(kLong);

}  // namespace
