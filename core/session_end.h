// Quitting the client and logging out to the login screen.
#pragma once

#include <cstdint>

// The quit context the main window passes: any non-zero value marks a
// pending logout as a quit; the value itself is only stored and compared.
inline constexpr int32_t kQuitFromMainWindow = 1;

// The quit action. Outside the server-files mode it saves the desktop,
// resets the world and ends the process with code 0. In that mode, in the
// world, the first call uploads the changed files, sends 0xD1, shows the
// save box and returns; the server's answer (or a second call) completes
// the quit.
void QuitClient(int32_t request);
// Leaves the world and returns to the login screen, closing the game
// windows, with fresh connections and a fresh messenger socket. In the
// server-files mode the first call starts the same handshake as the quit
// and returns; the server's answer 0xD1 leads here again.
void LogoutToLoginScreen();

// Set while the logout handshake waits for the server's 0xD1 answer.
bool IsLogoutPending();
// Back to idle (tests, and a session that starts afresh).
void ResetLogoutState();

// Sends every queued byte of a connection, waiting at most `limitMs` in
// all for the socket to take them; true when nothing is left queued.
class CConnection;
bool FlushConnectionWithin(CConnection& connection, uint32_t limitMs);
