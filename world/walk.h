// Walking and z resolution.
#pragma once

void UpdatePlayerWalk();
