// The view range.
#pragma once

void TickViewRange();
