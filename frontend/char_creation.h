// Character creation's appearance screen (name, sex, race, hair and facial
// hair styles, colours, a paperdoll preview) and the starting-city map, with
// the creation steps that lead from one to the next and send the request.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/memory.h"
#include "ui/button.h"
#include "ui/gump.h"

class CHtmlGump;
class CHueControlGump;
class CInputControlGump;
class CInputFieldGump;
class CPanelChoiceGump;

// One hair style of a race's table.
struct HairStyle {
  const char* name;
  uint32_t itemId;
  uint32_t maleArt;
  uint32_t femaleArt;
  uint8_t male;
  uint8_t female;
};
inline constexpr int32_t kHairStyles = 11;
inline constexpr int32_t kFacialHairStyles = 8;
extern const HairStyle kHumanHair[kHairStyles];
extern const HairStyle kElfHair[kHairStyles];
extern const char* const kFacialHairNames[kFacialHairStyles];
extern const uint32_t kFacialHairItems[kFacialHairStyles];
extern const uint32_t kFacialHairArts[kFacialHairStyles];

class CCharCreationGump : public CGump {
 public:
  CCharCreationGump();
  ~CCharCreationGump() override;

  enum Picker { kHumanSkin, kElfSkin, kHumanHairHue, kElfHairHue, kFacialHairHue, kShirt, kPants };
  enum Swatch { kHairColour, kFacialHairColour, kSkinTone, kShirtColour, kPantsColour, kSkirtColour };

  CInputFieldGump* hairField = nullptr;
  CInputFieldGump* facialHairField = nullptr;
  CInputControlGump* nameField = nullptr;
  // Label, selected look, unselected look; male then female (human then elf).
  CButtonGump* sexButtons[6] = {};
  CButtonGump* raceButtons[6] = {};
  CButtonGump* nextButton = nullptr;
  CHueControlGump* pickers[7] = {};
  CPanelChoiceGump* swatches[6] = {};
  CInputControlGump* facialHairLabel = nullptr;
  int32_t skinHue = 0, hairHue = 0, facialHairHue = 0, pantsHue = 0, shirtHue = 0;
  int32_t previewX = 238, previewY = 98;
  int32_t hairIndex = 1, facialHairIndex = 0;
  int32_t hairItemId = 0x203B, facialHairItemId = 0;
  int32_t female = 0;
  int32_t race = 0;

  const HairStyle* HairTable() const { return race == 1 ? kElfHair : kHumanHair; }
  bool HairAllowed(int32_t index) const;
  // The hair kept when allowed for the sex, else the race's short style.
  void CheckHairForSex();
  void Redraw();

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleChildChanged(CGump* child) override;
  void HandleTabKey() override {}
  void HandleChoiceClosed() override {}
  void HandleEnterKey() override;
  void HandleEscapeKey() override;
  void HandleDropDownRequest(CGump* child) override;
  CWideString& GetToolTipString(CWideString& result, int32_t x, int32_t y) override;
  bool IsViewportRelative() const override { return true; }
  bool IsDisposable() const override { return false; }
  bool IsCharCreationGump() const override { return true; }
};

extern LiveRef<CCharCreationGump> CharCreationScreen;

// The sex and race buttons (their window is the appearance screen).
void OnCharCreationMale(CGump* screen);
void OnCharCreationFemale(CGump* screen);
void OnCharCreationHuman(CGump* screen);
void OnCharCreationElf(CGump* screen);
// The appearance screen's next arrow and Enter, back arrow and Escape.
void OnCharCreationNext(CGump* screen);
void OnCharCreationBack(CGump* screen);

// The starting-city map.
struct StartingCityPlace {
  const char* name;
  int32_t labelX, labelY;
};
inline constexpr int32_t kCityCount = 9;
extern const StartingCityPlace kStartingCityPlaces[kCityCount];

class CCityMapGump : public CGump {
 public:
  CCityMapGump(CCharCreationGump* appearance, int32_t mapArt);
  ~CCityMapGump() override;

  float longPress = 0.0f;
  uint32_t clickTime = 0;
  int32_t clickState = 0;
  int32_t tickCount = 0;
  int32_t pressed = 0;
  int32_t highlightedCity = 0;
  int32_t chosenCity = 0;
  CHtmlGump* description = nullptr;
  GumpRect clip{0, 0, 640, 480};
  int32_t hoveredCity = -1;
  std::string cityName;
  CButtonGump* backButton = nullptr;
  CButtonGump* nextButton = nullptr;
  int32_t mapArt = 5528;

  // How many cities the map offers: the server's starting locations, at
  // most nine (nine with no list).
  static int32_t SelectableCities();
  int32_t CityAtPoint(int32_t x, int32_t y) const;
  void SelectCity(int32_t city);
  void RedrawMap();

  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleMouseOver(int32_t x, int32_t y) override;
  void HandleMouseTick() override;
  void HandleMouseLeave() override {}
};

extern LiveRef<CCityMapGump> CityMapScreen;

// The city map's back arrow: the appearance screen again.
void OnCityBack(CGump* screen);
// Copies the choices into the create request and sends it.
void OnCityChosen(CGump* screen);

class CInputControlGump;
class CInputFieldGump;
// The controls the creation and race-change screens share.
namespace creation_ui {
// A push button with a hover art and a tooltip, linked to the parent.
CButtonGump* AddButton(CGump* parent, int32_t x, int32_t y, int32_t normal, int32_t pressed,
                       int32_t hover, int32_t tooltip, ButtonCallback callback);
// A read-only text in ASCII font 9, hue 1153.
CInputControlGump* AddLabel(CGump* parent, int32_t x, int32_t y, std::string_view text,
                            int32_t tooltip);
// A style selector field with its drop-down art.
CInputFieldGump* AddStyleField(CGump* parent, int32_t x, int32_t y, int32_t font, int32_t tooltip);
}  // namespace creation_ui
