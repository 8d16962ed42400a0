// The requests the login screens send to the login server.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "net/builders.h"

// Shows the verifying box and sends the account login on the main
// connection.
void StartAccountLogin(std::string_view account, std::string_view password, uint8_t flag);
// The 30-byte block inside the play and create requests.
std::array<uint8_t, 30> BuildLoginBlock(uint32_t counter, bool withProfession);
// Asks to play the character of a slot; the login counter grows first.
void SendPlayCharacter(std::string_view name, uint32_t slot);
// Asks to create a character with the creation screens' choices.
void SendCreateCharacter(const CreateCharacterChoices& choices);
