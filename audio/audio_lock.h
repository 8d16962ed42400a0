// The audio busy flag: keeps audio work and the 25-ms cursor timer apart.
// Audio code waits for it; the cursor timer only tries it and skips its
// tick while audio code holds it.
#pragma once

// Waits (1-ms sleeps) until the flag is clear, then takes it. Not re-entrant.
void AudioLock();
void AudioUnlock();
// The cursor timer's form: takes the flag when it is clear; false otherwise.
bool TryTakeBusyFlag();
void ReleaseBusyFlag();
