// The 64x64 cell grid of placed world objects.
#pragma once

void ClearCellGrid();
