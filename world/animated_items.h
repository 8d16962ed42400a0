// Animated static items: each world tick steps the ones whose animation
// data says a frame is due.
#pragma once

// Steps the animated items of the world once (every world tick).
void TickAnimatedItems();
