#include "ui/screen.h"

std::recursive_mutex RenderLock;
