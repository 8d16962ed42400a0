// Quitting the client.
#pragma once

#include <cstdint>

// The quit action: saves, resets the world and ends the process with code 0.
void QuitClient(int32_t request);
// Leaves the world and returns to the login screen, closing the game
// windows, with fresh connections and a fresh messenger socket;
// the server's logout answer 0xD1 leads here too.
void LogoutToLoginScreen();
