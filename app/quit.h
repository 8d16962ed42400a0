// The quit and logout sequences of the session, which QuitClient and
// LogoutToLoginScreen (core/session_end.h) carry out once RegisterAppHooks
// has registered them.
#pragma once

#include <cstdint>

#include "core/session_end.h"

// The sequences themselves.
void RunQuitClient(int32_t request);
void RunLogoutToLoginScreen();

// Set while the logout handshake waits for the server's 0xD1 answer.
bool IsLogoutPending();
// Back to idle (tests, and a session that starts afresh).
void ResetLogoutState();
