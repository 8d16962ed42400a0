// The hue table.
#pragma once

void LoadHues();
