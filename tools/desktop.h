// Saving and restoring the desktop layout.
#pragma once

// Clear while the desktop restore still has containers to reopen.
extern bool g_DesktopRestoreDone;
void RequestNextPendingContainer();
// Set by the buff-icon window's rotation button; the frame step reopens it.
extern bool g_BuffGumpReopenRequested;
void OpenBuffIconsGump();
// Opens the buff window when none is open, else deletes it.
void ToggleBuffIconsGump();
// Writes the current character's desktop file.
void SaveDesktop();
// Forgets the containers the desktop restore still meant to reopen.
void ClearPendingContainerRestores();
// Opens the messenger's inbox window.
void OpenMessengerInbox();
// Opens the GM chat window at its remembered place, after the player
// accepted a GM's request.
void OpenGmChatWindow();

#include <cstdint>
class CGump;
// A window opened for a container while the desktop restore still runs:
// the serial leaves the pending list and the window moves to its saved
// place; true when the serial was waiting.
bool PlaceRestoredContainer(uint32_t serial, CGump* containerWindow, CGump* bookWindow);

// A saved window place waiting until that window opens (record tag: the
// kind of window).
struct DesktopPendingRecord {
  int32_t tag = 0;
  uint32_t serial = 0;
  uint8_t minimized = 0;
  uint8_t page = 0;
  int32_t width = 0, height = 0, x = 0, y = 0;
};
// Takes the first pending record of the tag out of the list; false when
// none waits.
bool TakeDesktopPendingRecord(int32_t tag, DesktopPendingRecord& record);
