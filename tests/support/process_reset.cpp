#include "tests/support/process_reset.h"

#include "core/language.h"

void ResetProcessStateBetweenTests() {
  // A test that chose a language leaves the choice, its message table and
  // its string tables loaded; the next test's own table would be ignored.
  ShutdownLanguages();
}
