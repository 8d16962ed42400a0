// State of the login front end shared with the rest of the client.
#pragma once

// Set while the player is in the game world.
extern bool InWorldFlag;

// DoNotRememberFlag, which the login panel sets, is kept with the
// configuration (core/config.h).
#include "core/config.h"

#include <cstdint>
#include <cstddef>
#include <string_view>

// The account password kept for a new login is wiped (the world was
// entered).
void ForgetStoredPassword();

// The login screens, as the login packets drive them.
void HideLoginPanel();
// The login panel becomes the screen a later box returns to.
void RememberLoginPanel();
// The account panel while it exists (the owner of the login boxes).
class CGump;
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

// The modal box shown while the configuration files are saved at quit or
// logout: gump art 2070 centred on the game area with a localised message.
class CIGRSaveGump : public CGump {
 public:
  explicit CIGRSaveGump(int32_t messageNumber);
  ~CIGRSaveGump() override;
  int32_t messageNumber = 0;
};
