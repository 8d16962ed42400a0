// The one hub through which the model and the world view reach the floors
// above them at run time. Each manager is a small abstract class declared
// here in world/ and implemented by the floor it belongs to, which installs
// it at start-up (in its hooks.cpp). A manager not installed is null, and
// whoever asks then does nothing.
#pragma once

class WindowManager;       // world/window_manager.h, implemented in windows/
class HouseDesignManager;  // world/house_design_manager.h, implemented in tools/

struct Environment {
  WindowManager* windows = nullptr;
  HouseDesignManager* houseDesign = nullptr;
};

Environment& GetEnvironment();
