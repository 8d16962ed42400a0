// What the application registers with the layers below it at start-up.
#pragma once

// The quit action and the logout to the login screen run the session's own
// sequences.
void RegisterAppHooks();
