/*
 * Keeps the quit and logout callbacks in function-local statics, built on first use, so
 * registration works even during static initialisation; a later registration replaces both, and an
 * empty function turns that request off.
 */
#include "core/session_end.h"

#include <utility>

namespace {

std::function<void(int32_t)>& QuitHandler() {
  static std::function<void(int32_t)> handler;
  return handler;
}

std::function<void()>& LogoutHandler() {
  static std::function<void()> handler;
  return handler;
}

}  // namespace

void QuitClient(int32_t request) {
  if (QuitHandler()) QuitHandler()(request);
}

void LogoutToLoginScreen() {
  if (LogoutHandler()) LogoutHandler()();
}

void SetSessionEndHandlers(std::function<void(int32_t request)> quit,
                           std::function<void()> logout) {
  QuitHandler() = std::move(quit);
  LogoutHandler() = std::move(logout);
}
