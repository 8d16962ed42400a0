// The player object and war mode.
#pragma once

#include <cstdint>

#include "world/world_objects.h"

extern CPlayerMobile* g_PlayerObject;
// The player serial the server gave.
extern uint32_t g_PlayerSerial;
// Makes the player object (body 0) with the serial known now; and deletes it.
void CreatePlayerObject();
void DeletePlayerObject();

// The last requested war state: -1 when no request is pending, else 0 or 1.
extern int32_t g_RequestedWarMode;
// The three bytes of the server's last war-mode packet; every war-mode
// request sends them back.
extern uint8_t g_WarModeEchoBytes[3];
// Asks the server for war (1), peace (0) or the opposite of the player's
// war flag (-1).
void RequestWarMode(int32_t on);
// The server's answer: sets the player's war flag.
void SetWarModeState(int32_t on);

// ---- world commands -----------------------------------------------------------------

// Lights, facet and the world objects but the player, for a new login.
void ClearWorldState();
// A text command that may need a target (kind 0 none, 1 a place, 2 a mobile).
void BeginTargetedCommand(const char* name, int32_t kind, int32_t code);
// The statuette art of a body, 0 for none.
int32_t GetStatuetteArt(int32_t body);
