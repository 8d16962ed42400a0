// The equipment information popup of the older object information form
// (0xBF 0x10): a two-line overhead text above the item for a few seconds.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "view/bark.h"

class CGump;
class CStaticObject;

class CEquipInfoGump : public CBarkGump {
 public:
  static constexpr int32_t kMaxLines = 10;
  static constexpr int32_t kTextHue = 1153;

  // Finds the anchor first: an item in a container whose window
  // (`containerWindow`) is not open makes no popup and changes nothing.
  // Otherwise replaces the item's older popup, joins its chain and links.
  static CEquipInfoGump* Create(int32_t titleCliloc, CGump* containerWindow,
                                CStaticObject* object);
  ~CEquipInfoGump() override;

  bool IsEquipInfoGump() const override { return true; }
  // Ignored once 10 lines are kept.
  void AddLine(int32_t cliloc, uint16_t value);
  // A copy of the bytes up to the first NUL, control characters dropped; a
  // length below 1 leaves no name.
  void SetCrafterName(std::span<const uint8_t> name);
  // Builds the image, adds the two journal lines and places the popup.
  void Render();
  // The second line as drawn.
  std::u16string SecondLine() const;

  std::u16string title;
  bool identified = true;
  struct Line {
    int32_t cliloc = 0;
    uint16_t value = 0xFFFF;
  };
  Line lines[kMaxLines] = {};
  int32_t lineCount = 0;
  std::string crafter;

 private:
  CEquipInfoGump(int32_t titleCliloc, CStaticObject* object, int32_t ax, int32_t ay);
};
