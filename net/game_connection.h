// The game connection and its packet switch.
#pragma once

void KeepAliveTick();
