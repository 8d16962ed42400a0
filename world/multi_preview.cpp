/*
 * Turns a list of components, read from multi data or from a caller's entries, into temporary
 * world objects around a tile. Loading stores each component as an offset from a reference point;
 * PlaceParts adds the target tile and a base height back and creates one part per component inside
 * the grid window. The parts register themselves in a list shared by the whole file, and
 * ClearParts has to empty it before the next PlaceParts, or the parts pile up.
 */
#include "world/multi_preview.h"

#include <algorithm>

#include "world/cell_grid.h"
#include "world/environment.h"
#include "world/house_design_manager.h"
#include "world/multi.h"

CMultiPreview* g_MultiPreview = nullptr;

namespace {
std::vector<CPreviewPart*>& Parts() {
  static std::vector<CPreviewPart*> parts;
  return parts;
}
// Keeps the low 16 bits and reads them as signed: 1502 - 1500 gives 2, while a difference of 40000
// wraps to -25536.
int16_t Sub16(int32_t a, int32_t b) { return static_cast<int16_t>(static_cast<uint16_t>(a - b)); }
}  // namespace

const std::vector<CPreviewPart*>& PreviewParts() { return Parts(); }

CPreviewPart::CPreviewPart(uint16_t g, int16_t px, int16_t py, uint16_t h, uint8_t t) : tag(t) {
  graphic = static_cast<uint16_t>(g & 0x3FFF);
  displayGraphic = DisplayGraphicOf(graphic, nullptr);
  hue = h;
  displayHue = h;
  // The height comes through the global pointer, so PlaceParts gets its intended z only while
  // g_MultiPreview points to the preview it runs on.
  const int32_t pz = g_MultiPreview && g_MultiPreview->List() ? g_MultiPreview->currentPartZ
                                                              : HighestSurfaceZAt(px, py);
  Parts().push_back(this);
  PlaceAt({px, py, static_cast<int16_t>(pz)});
}

// Unregistering here is what lets the loop in ClearParts come to an end.
CPreviewPart::~CPreviewPart() {
  auto& parts = Parts();
  parts.erase(std::remove(parts.begin(), parts.end(), this), parts.end());
}

CMultiPreview::CMultiPreview() = default;
CMultiPreview::~CMultiPreview() { ClearParts(); }

bool CMultiPreview::LoadMulti(int32_t multiId, int16_t rx, int16_t ry, int16_t rz) {
  std::vector<MultiDataRecord> records;
  // A failed read leaves the earlier list and the loaded flag as they were.
  if (!ReadMultiData(multiId, &records)) return false;
  auto list = std::make_unique<MultiPreviewList>();
  list->name = "multi";
  list->components.reserve(records.size());
  for (const MultiDataRecord& r : records)
    list->components.push_back({Sub16(r.dx, rx), Sub16(r.dy, ry), Sub16(r.dz, rz), r.graphic, 0});
  list_ = std::move(list);
  loaded = 1;
  return true;
}

bool CMultiPreview::LoadObjectList(int32_t count, std::span<const uint32_t> entries, int16_t rx,
                                   int16_t ry, int16_t rz) {
  auto list = std::make_unique<MultiPreviewList>();
  list->name = "objlist";
  // A negative count gives 0, and count 3 with 12 values gives 2, since only two five-slot entries
  // are complete.
  const size_t n = count > 0 ? std::min<size_t>(static_cast<size_t>(count), entries.size() / 5) : 0;
  list->components.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t* e = entries.data() + i * 5;
    list->components.push_back({Sub16(static_cast<int32_t>(e[2]), rx),
                                Sub16(static_cast<int32_t>(e[3]), ry),
                                Sub16(static_cast<int32_t>(e[4]), rz),
                                static_cast<uint16_t>(e[0]), static_cast<uint16_t>(e[1])});
  }
  list_ = std::move(list);
  loaded = 1;
  return true;
}

void CMultiPreview::PlaceParts(int32_t tileX, int32_t tileY) {
  if (!list_) return;
  // The house designer's tools put their parts on the floor they work on;
  // anything else stands on the highest surface and carries tag 1.
  // Without a designer there is no tool.
  HouseDesignManager* design = GetEnvironment().houseDesign;
  const int32_t tool = design ? design->GetTool() : -1;
  int32_t baseZ = 0, top = 0;
  uint8_t tag = 0;
  if (tool == 0 || tool == 2 || tool == 3) {
    design->GetLevelZRange(-1, &baseZ, &top);
  } else if (tool == 4) {
    design->GetLevelZRange(design->CanPlaceAt(tileX, tileY) ? 0 : -1, &baseZ, &top);
  } else {
    baseZ = HighestSurfaceZAt(tileX, tileY);
    tag = 1;
  }
  for (const MultiPreviewComponent& c : list_->components) {
    const int32_t x = tileX + c.dx, y = tileY + c.dy;
    // A part outside the grid window would land in another tile's cell.
    if (!IsTileInGridWindow(x, y)) continue;
    // Has to be set before the constructor runs, which takes it as the part's z.
    currentPartZ = baseZ + c.dz;
    auto* part = new CPreviewPart(c.graphic, static_cast<int16_t>(x), static_cast<int16_t>(y),
                                  c.hue, tag);
    InvalidateObjectRect(part);
  }
}

void CMultiPreview::ClearParts() {
  while (!Parts().empty()) {
    CPreviewPart* part = Parts().back();
    InvalidateObjectRect(part);
    delete part;
  }
}

// Parts already placed stay in the world until ClearParts deletes them.
bool CMultiPreview::End() {
  if (list_) {
    list_.reset();
    loaded = 0;
    currentPartZ = 0;
  }
  return false;
}

void CMultiPreview::Reset() { End(); }

// Changes the stored components only, so the hue shows on parts placed after this call.
void CMultiPreview::SetHue(uint16_t hue) {
  if (!list_) return;
  for (MultiPreviewComponent& c : list_->components) c.hue = hue;
}
