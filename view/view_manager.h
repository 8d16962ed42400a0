// The world view's side of the environment (world/view_manager.h).
#pragma once

// Installs the world view as GetEnvironment().view.
void InstallViewManager();
