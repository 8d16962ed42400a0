#include "world/environment.h"

Environment& GetEnvironment() {
  static Environment environment;
  return environment;
}
