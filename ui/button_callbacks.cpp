/*
 * Relays a button press to its owner while that is still valid.
 */
#include "ui/button_callbacks.h"

#include "core/memory.h"
#include "ui/gump.h"

void CallOwnerButtonPressed(CGump* owner) {
  if (owner && IsValidObject(owner)) owner->HandleButtonPressed(owner->pressedButtonId);
}
