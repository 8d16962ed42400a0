/*
 * Starts the web browser on a URL; a failure shows a message box unless
 * LastLaunchFailedOnDirectory() is true.
 */
#include "ui/browser.h"

#include "core/launch.h"
#include "ui/dialogs.h"

bool OpenUrlInBrowser(const char* url) {
  if (LaunchBrowserWithUrl(url, "") == -1) {
    if (!LastLaunchFailedOnDirectory()) ShowMessageBox("Web browser not found!", nullptr, 0, 0, 0, 0);
    return false;
  }
  return true;
}
