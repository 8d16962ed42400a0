// State of the login front end shared with the rest of the client.
#pragma once

// InWorldFlag, set while the player is in the game world, is kept with the
// session state (core/session.h).
#include "core/session.h"

// The flags of the login sequence back at their start values: not in the
// world, not entering it, not on a game server, no login confirmed and no
// connection loss noticed.
void ResetLoginSequenceFlags();

// DoNotRememberFlag, which the login panel sets, is kept with the
// configuration (core/config.h).
#include "core/config.h"

#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>

// The account password kept for a new login is wiped (the world was
// entered).
void ForgetStoredPassword();

// The login screens, as the login packets drive them.
void HideLoginPanel();
// A screen left behind under a later one is hidden, and what lay under it
// is drawn again.
class CGump;
void HideFrontEndScreen(CGump* screen);
// The login panel becomes the screen a later box returns to.
void RememberLoginPanel();
// The account panel while it exists (the owner of the login boxes).
CGump* LoginPanelGump();
// The character list while it exists (the owner of the delete answers).
CGump* CharacterListGump();
// The shard-list screen over the current server list, with the side
// buttons; `autoPick` lets it pick the remembered shard at once.
void ShowShardListScreen(bool autoPick);
// The character-selection screen.
bool HasCharacterScreen();
void CreateCharacterScreen();
void DeleteCharacterScreen();
// Closes the shard list and the character-creation screens that are open
// (the character list stays).
void CloseSelectionScreens();
void AddCharacterToScreen(std::string_view name, uint32_t slot);
void ClearCharacterScreen();
size_t CharacterScreenCount();
// Makes it the current front-end screen, linked and focused.
void ActivateCharacterScreen();
void StartCharacterCreation();
void CreateMainMenuGump();
// The profession chosen in character creation.
uint8_t GetChosenProfession();

#include "ui/gump.h"

// The modal box shown while the game-room state is saved at quit or logout:
// gump art 2070 centred on the game area with a text, swallowing every
// click. Callers delete it when the wait is over.
class CIGRSaveGump : public CGump {
 public:
  CIGRSaveGump(const char16_t* text, CGump* owner);
  // The text of a localised message.
  explicit CIGRSaveGump(int32_t messageNumber);
  ~CIGRSaveGump() override;
  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override { return (void)x, (void)y, true; }
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleEnterKey() override {}
  void HandleEscapeKey() override {}
  bool IsDisposable() const override { return false; }
  int32_t dragging = 0;
  GumpHandle ownerGump;
  int32_t messageNumber = 0;
  std::u16string text;
};

class CHtmlGump;
using ButtonCallback = void (*)(CGump*);

// The 400x300 notice with an HTML text and one OK button.
class CYesNoHtmlGump : public CGump {
 public:
  CYesNoHtmlGump(const char16_t* text, ButtonCallback callback, CGump* owner);
  ~CYesNoHtmlGump() override;
  void Draw(const GumpRect& rect) override;
  bool HitTest(int32_t x, int32_t y) override;
  void HandleLeftButtonDown(int32_t x, int32_t y) override;
  void HandleLeftButtonUp(int32_t x, int32_t y) override;
  void HandleRightButtonUp(int32_t x, int32_t y) override;
  void HandleCapturedMouseMove(int32_t x, int32_t y) override;
  void HandleEnterKey() override {}
  void HandleEscapeKey() override {}
  bool IsDisposable() const override { return false; }
  int32_t dragging = 0;
  GumpHandle ownerGump;
  CHtmlGump* htmlView = nullptr;
  CGump* okButton = nullptr;
};
