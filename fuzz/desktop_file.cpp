// The desktop layout file: every record read within the file, the windows
// it opens closed again after each input.
#include <cstdint>
#include <span>

#include "fuzz/fuzz_support.h"
#include "tools/desktop.h"
#include "ui/gump.h"
#include "ui/gump_list.h"
#include "ui/gump_manager.h"
#include "world/spells.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Sandbox();
  static const bool once = (BuildSpellTable(), InitGumpSystem(), true);
  (void)once;
  ReadDesktopRecords(std::span<const uint8_t>(data, size));
  while (g_TopLevelHead) delete g_TopLevelHead;
  ClearPendingContainerRestores();
  DesktopPendingRecord record;
  for (int32_t tag : {0, 3, 4, 5, 17})
    while (TakeDesktopPendingRecord(tag, record)) {
    }
  return 0;
}
