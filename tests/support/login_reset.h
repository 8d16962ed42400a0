// Puts the login flow's process-wide state back to its start, so each test
// begins from the same ground.
#pragma once

namespace login_test {

void ResetLoginState();

}  // namespace login_test
