// Process-wide state that a test may leave behind, put back between tests.
#pragma once

// Languages and their message tables, ... (each a state that once leaked
// from one test into the next).
void ResetProcessStateBetweenTests();
