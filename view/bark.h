// Overhead text over a world object (the bark gump).
#pragma once

#include <cstdint>
#include <string>

#include "ui/gump.h"

class CStaticObject;

class CBarkGump : public CGump {
 public:
  // Links itself first in the object's overhead texts.
  CBarkGump(CStaticObject* object, const char* text, int32_t hue, int32_t font, int32_t flags,
            bool pinned);
  CBarkGump(CStaticObject* object, const char16_t* text, const char* language, int32_t hue,
            int32_t font, int32_t flags, bool pinned);
  ~CBarkGump() override;
  bool IsBarkGump() const override { return true; }

  CStaticObject* object = nullptr;
  CBarkGump* older = nullptr;  // the next older text of the same object
  CBarkGump* newer = nullptr;
  bool wide = false;
  std::string text;
  std::u16string wideText;
  std::string language;
  int32_t hue = 0;
  int32_t font = 0;
  int32_t flags = 0;
  bool pinned = false;
  uint32_t timerStart = 0;
  uint32_t lifetime = 0;
};
