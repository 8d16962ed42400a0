// Button callbacks shared by the game windows.
#pragma once

class CGump;

// Passes the owner's pressed-button id (left there by a button that stores
// its id) to the owner's HandleButtonPressed.
void CallOwnerButtonPressed(CGump* owner);
