// Walking and z resolution.
#pragma once

void UpdatePlayerWalk();
class CGump;
// The walking code forgets a gump that goes away.
void ForgetWalkGump(CGump* gump);
