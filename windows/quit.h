// Quitting the client.
#pragma once

#include <cstdint>

// The quit action: saves, resets the world and ends the process with code 0.
void QuitClient(int32_t request);
// Back to the login screen with fresh connections and a fresh messenger
// socket.
void LogoutToLoginScreen();
