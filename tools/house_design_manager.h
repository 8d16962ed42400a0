// The house designer's side of the environment (world/house_design_manager.h).
#pragma once

// Installs the designer as GetEnvironment().houseDesign.
void InstallHouseDesignManager();
