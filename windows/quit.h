// Quitting the client.
#pragma once

#include <cstdint>

// The quit action: saves, resets the world and ends the process with code 0.
void QuitClient(int32_t request);
// The logout to the login screen (the server's logout answer leads here).
void LogoutToLoginScreen();
