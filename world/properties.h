// The object property cache.
#pragma once

void TickPropertyRequests();
