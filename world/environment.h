// The one hub through which the model and the world view reach the floors
// above them at run time. Each manager is a small abstract class declared
// here in world/ and implemented by the floor it belongs to, which installs
// it at start-up (in its hooks.cpp). A manager not installed is null, and
// whoever asks then does nothing.
#pragma once

class WindowManager;       // world/window_manager.h, implemented in windows/
class HouseDesignManager;  // world/house_design_manager.h, implemented in tools/
class ViewManager;         // world/view_manager.h, implemented in view/

struct Environment {
  WindowManager* windows = nullptr;
  HouseDesignManager* houseDesign = nullptr;
  ViewManager* view = nullptr;
};

// Constant-initialised (every manager null until installed), so it is ready
// before any start-up code runs; asked for by every drawn object.
extern Environment g_Environment;
inline Environment& GetEnvironment() { return g_Environment; }
