#include "tools/house_designer.h"

bool CHouseDesigner::IsHighRoofGraphic(int32_t graphic) {
  switch (graphic) {
    case 1436: case 1454: case 1466: case 1481: case 1527:
    case 9953: case 9983: case 10425: case 10447:
      return true;
    default:
      return false;
  }
}
