// The world view: drawing, the per-tick walker and hover, effects.
#pragma once

void CreateWorldView();
// Draws the world view and all gumps and presents the frame.
void RenderFrame();
void StepAlongPath();
void TickMovingEffects();
void UpdateMouseHover();
