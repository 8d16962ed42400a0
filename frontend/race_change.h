// The race-change screen the server opens (0xBF 0x2A): a new hair style,
// facial hair and colours for a character whose race changes.
#pragma once

#include <cstdint>

#include "ui/gump.h"

class CButtonGump;
class CHueControlGump;
class CInputControlGump;
class CInputFieldGump;
class CPanelChoiceGump;
struct HairStyle;

class CRaceChangeGump : public CGump {
 public:
  // Female 0 or 1 and race 0 (human) or 1 (elf). Other values make an
  // empty window that links nothing: OpenRaceChangeGump refuses them.
  CRaceChangeGump(uint8_t female, uint8_t race);
  ~CRaceChangeGump() override;

  enum Picker { kHumanSkin, kElfSkin, kHumanHairHue, kElfHairHue, kFacialHairHue };
  enum Swatch { kHairColour, kFacialHairColour, kSkinTone };

  CInputFieldGump* hairField = nullptr;
  CInputFieldGump* facialHairField = nullptr;
  CButtonGump* sexLabels[2] = {};
  CButtonGump* raceLabels[2] = {};
  CButtonGump* acceptButton = nullptr;
  CHueControlGump* pickers[5] = {};
  CPanelChoiceGump* swatches[3] = {};
  CInputControlGump* hairLabel = nullptr;
  CInputControlGump* facialHairLabel = nullptr;
  int32_t skinHue = 0, hairHue = 0, facialHairHue = 0;
  int32_t previewX = 183, previewY = 18;
  int32_t hairIndex = 1, facialHairIndex = 0;
  int32_t hairItemId = 0, facialHairItemId = 0;
  int32_t female = 0;
  int32_t race = 0;
  // Kept for the field names the tests read.
  uint8_t sex = 0;
  int32_t dragging = 0;

  const HairStyle* HairTable() const;
  bool HairAllowed(int32_t index) const;
  bool OffersFacialHair() const { return race == 0 && !female; }
  void Redraw();

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleChildChanged(CGump* child) override;
  void HandleDropDownRequest(CGump* child) override;
  void HandleTabKey() override {}
  void HandleEnterKey() override {}
  void HandleEscapeKey() override {}
  void HandleChoiceClosed() override {}
  CWideString& GetToolTipString(CWideString& result, int32_t x, int32_t y) override;
  bool IsViewportRelative() const override { return true; }
  bool IsDisposable() const override { return false; }
  bool IsRaceChangeGump() const override { return true; }
};

// The open screen; the next request deletes it.
extern GumpHandle g_RaceChangeGump;

// Deletes an open screen, then opens a new one for female 0 or 1 and race
// 0 or 1, linked at top level; any other value opens nothing. Returns the
// new screen or null.
CRaceChangeGump* OpenRaceChangeGump(uint8_t female, uint8_t race);

// The accept button: sends the five choices and closes the screen.
void OnRaceChangeAccepted(CGump* screen);
