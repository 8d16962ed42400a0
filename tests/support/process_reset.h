// Process-wide state that a test may leave behind, put back between tests.
#pragma once

// The subsystems' handlers and window creators as start-up registers them.
void RegisterStartupHooks();

// Languages and their message tables, the world's centre, and the window
// factory's creators (each a state that once leaked from one test into the
// next).
void ResetProcessStateBetweenTests();
