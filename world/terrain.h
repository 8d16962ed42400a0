// Facets and terrain access.
#pragma once

void InitTerrainModule();
void ShutdownTerrainModule();
void InitWorldCenter();
void LoadBodyConversions();
