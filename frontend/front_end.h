// State of the login front end shared with the rest of the client.
#pragma once

// Set while the player is in the game world.
extern bool InWorldFlag;

// Set by the account login panel when the player chose not to remember the
// account password.
extern bool DoNotRememberFlag;
