// Quitting the client and logging out to the login screen. Any floor may
// ask for them (a window's button, a macro, the server's answer, the main
// window); the application carries them out, and registers how at start-up.
// Until it has, asking does nothing.
#pragma once

#include <cstdint>
#include <functional>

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

// The application's quit and logout sequences.
void SetSessionEndHandlers(std::function<void(int32_t request)> quit,
                           std::function<void()> logout);
