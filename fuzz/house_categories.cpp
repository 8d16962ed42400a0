// A piece catalogue of any category read from bytes, then every page query
// asked of it.
#include <cstdint>
#include <span>

#include "fuzz/fuzz_support.h"
#include "tools/house_designer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Sandbox();
  // An empty input has no category byte, and size - 1 below would wrap around.
  if (size == 0) return 0;
  // Maps the first byte onto 1 to 7: a byte of 9 gives 9 % 7 + 1 = 3.
  const int32_t category = data[0] % 7 + 1;
  CHouseDesigner::SetCategoryTable(category, std::span<const uint8_t>(data + 1, size - 1));
  int32_t ids[16], tips[16], features = 0;
  // Starts at -1 so that the queries also meet a negative page and group.
  for (int32_t page = -1; page < 3; ++page) {
    for (int32_t group = -1; group < 3; ++group) {
      CHouseDesigner::GetWallPage(group, page, true, ids, &features, tips);
      CHouseDesigner::GetMiscPage(group, page, ids, &features, tips);
      CHouseDesigner::GetRoofPage(group, page, ids, &features, tips);
    }
    // Asks for all seven categories, though this input filled just one.
    for (int32_t c = 1; c <= 7; ++c) CHouseDesigner::GetCategoryPage(page, c, ids, &features);
    for (int32_t layout = 0; layout < 3; ++layout)
      CHouseDesigner::GetStairPage(page, ids, layout, &features);
    CHouseDesigner::GetStairMulti(page + 5, page);
  }
  HousePieceLocation at;
  CHouseDesigner::FindPieceCategory(ids[4], &at);
  CHouseDesigner::FindStairPieceRole(ids[4]);
  CHouseDesigner::IsFixturePiece(ids[0]);
  // Swaps in an empty table, so the next input, which may pick another category, doesn't meet
  // these pieces.
  CHouseDesigner::SetCategoryTable(category, {});
  return 0;
}
