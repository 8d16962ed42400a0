// Saving and restoring the desktop layout.
#pragma once

// Clear while the desktop restore still has containers to reopen.
extern bool g_DesktopRestoreDone;
void RequestNextPendingContainer();
// Set by the buff-icon window's rotation button; the frame step reopens it.
extern bool g_BuffGumpReopenRequested;
void OpenBuffIconsGump();
// Writes the current character's desktop file.
void SaveDesktop();
// Opens the GM chat window at its remembered place, after the player
// accepted a GM's request.
void OpenGmChatWindow();
