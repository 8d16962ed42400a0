// The top-level list and the walking cursors, shared by the gump base class
// and the gump manager.
#pragma once

class CGump;

extern CGump* g_TopLevelHead;
extern CGump* g_TopLevelTail;
// The next gump of a running close sweep / per-frame Update walk.
extern CGump* g_SweepCursor;
extern CGump* g_UpdateCursor;
