// The session's start and end: the configuration in order, the session's
// files and the state a new session starts from.
#pragma once

#include "core/session.h"

void InitClientSession();
void ShutdownClientSession();
