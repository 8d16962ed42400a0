/*
 * Registers the quit and logout sequences as the session-end handlers.
 */
#include "app/hooks.h"

#include "app/quit.h"
#include "core/session_end.h"

void RegisterAppHooks() { SetSessionEndHandlers(&RunQuitClient, &RunLogoutToLoginScreen); }
