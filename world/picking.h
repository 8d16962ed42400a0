// Picking, mount tables and the roof state.
#pragma once

#include <cstdint>

void InitRoofState();

// The creature body drawn under a rider for the mount item's graphic
// (200 for graphics not in the table).
int32_t GetMountBody(int32_t itemGraphic);
bool IsMountableBody(int32_t body);

struct MountRiderRow {
  int32_t graphic, body, riderRaise, extraWidth, extraHeight;
};
inline constexpr int32_t kMountRiderRows = 20;
extern const MountRiderRow MountRiderTable[kMountRiderRows];
// The row of a mount item graphic, or null.
const MountRiderRow* FindMountRiderRow(int32_t itemGraphic);

// The 25 worn layers in drawing order for a direction (low three bits
// used); the second table moves layer 13 before layer 5.
const uint8_t* LayerDrawOrder(int32_t direction, bool secondTable);
