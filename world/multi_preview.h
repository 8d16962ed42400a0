// The multi placement preview: the whole structure drawn at the pointer's
// tile while the server asks where to place a multi.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "world/world_objects.h"

struct MultiPreviewComponent {
  int16_t dx = 0, dy = 0, dz = 0;
  uint16_t graphic = 0;
  uint16_t hue = 0;
};

struct MultiPreviewList {
  std::string name;  // "multi" or "objlist"
  std::vector<MultiPreviewComponent> components;
};

// One temporary world object of the preview, alive within one frame.
class CPreviewPart : public CStaticObject {
 public:
  // Places itself at (x, y) at the preview's current part z while a list
  // exists, else on the tile's highest surface.
  CPreviewPart(uint16_t graphic, int16_t x, int16_t y, uint16_t hue, uint8_t tag);
  ~CPreviewPart() override;
  bool IsPreviewPart() const override { return true; }
  WorldDrawKind DrawKind() const override { return WorldDrawKind::kPreviewPart; }
  uint8_t tag = 0;
};
// The parts of the current frame.
const std::vector<CPreviewPart*>& PreviewParts();

class CMultiPreview {
 public:
  CMultiPreview();
  ~CMultiPreview();
  CMultiPreview(const CMultiPreview&) = delete;
  CMultiPreview& operator=(const CMultiPreview&) = delete;

  bool LoadMulti(int32_t multiId, int16_t rx, int16_t ry, int16_t rz);
  // `entries` holds count five-slot entries: graphic, hue, x, y, z.
  bool LoadObjectList(int32_t count, std::span<const uint32_t> entries, int16_t rx, int16_t ry,
                      int16_t rz);
  void PlaceParts(int32_t tileX, int32_t tileY);
  void ClearParts();
  // Drops the list; always false.
  bool End();
  void Reset();
  void SetHue(uint16_t hue);

  const MultiPreviewList* List() const { return list_.get(); }
  int32_t loaded = 0;
  int32_t currentPartZ = 0;

 private:
  std::unique_ptr<MultiPreviewList> list_;
};
extern CMultiPreview* g_MultiPreview;
