// Saving and restoring the desktop layout: the open windows of a character
// with their places, sizes, minimised states and pages, a few remembered
// placements of windows that may be closed, and the main window's place.
// Windows only the server opens are asked for and take their saved place
// when they arrive (the container restore queue).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "windows/desktop_records.h"

// Clear while the desktop restore still has containers to reopen.
extern bool g_DesktopRestoreDone;
// The world step's request: asks the server for the first queued container,
// at most once every 3 seconds of the frame clock.
void RequestNextPendingContainer();
// The buff window's opener and its reopen request are the window's own
// (windows/buff_icons.h).
// Writes the current character's desktop file (nothing before the player
// is in the world). A file that cannot be written is reported as a system
// message; the old file stays whole.
void SaveDesktop();
// Loads the per-character settings and reopens the saved windows.
void RestoreDesktop();
// Forgets the containers the desktop restore still meant to reopen.
void ClearPendingContainerRestores();
// Opens the messenger's inbox window (asking for the message list first).
void OpenMessengerInbox();
// Opens the messenger web-page window at the start page.
void OpenMessengerWebWindow();
// Opens the GM chat window at its remembered place, after the player
// accepted a GM's request.
void OpenGmChatWindow();

class CGump;
// A window opened for a container while the desktop restore still runs:
// the serial leaves the pending list and the window moves to its saved
// place; true when the serial was waiting.
bool PlaceRestoredContainer(uint32_t serial, CGump* containerWindow, CGump* bookWindow);

// The saved window places waiting until their windows open (the pending
// records) are the windows' own: windows/desktop_records.h.
// Set while pending records wait for their windows.
bool IsDesktopRestoring();
// The serials the restore queue still asks for, first to ask first.
std::vector<uint32_t> PendingContainerRestores();
// Set when the server opened the player's backpack during a restore.
bool RestoredBackpackOpened();

// Set while the restored main window has not taken its saved place.
extern bool g_WindowPlacementPending;
// Set when the layout came from the shipped default ("desktop.nwb") or the
// character's file is not to be used.
extern bool g_DesktopDefaultLayout;

// A remembered placement of a window that exists at most once; x -1 means
// none is remembered.
struct RememberedWindowPlacement {
  int32_t x = -1, y = 0, width = 0, height = 0, minimized = 0;
};
extern RememberedWindowPlacement g_GmChatPlacement;
extern RememberedWindowPlacement g_MessengerWebPlacement;
extern RememberedWindowPlacement g_MessengerInboxPlacement;
// The translated-text window's remembered position.
extern int32_t g_TranslatedTextWindowX, g_TranslatedTextWindowY;

// The reading loop over a whole file's bytes (the player's serial, then
// records until the end). Malformed input stops the reading; a record cut
// short is not acted on.
void ReadDesktopRecords(std::span<const uint8_t> bytes);
// The file's bytes as SaveDesktop writes them for the open windows.
std::vector<uint8_t> BuildDesktopBytes();
// A desktop file is read whole up to this size.
inline constexpr size_t kMaxDesktopFileBytes = 1u << 20;
