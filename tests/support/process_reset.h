// Process-wide state that a test may leave behind (languages, the shard
// name, the target lists, the walk, the world's centre, the window
// factory's creators), put back after every test by the listener that
// tests/support/subsystem_hooks.cpp installs.
#pragma once

void ResetProcessStateBetweenTests();
