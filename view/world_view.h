// The world view: drawing, the per-tick walker and hover, effects.
#pragma once

void CreateWorldView();
// Draws the world view and all gumps and presents the frame.
void RenderFrame();
void StepAlongPath();
void TickMovingEffects();
void UpdateMouseHover();

// Switches the display mode when the requested one differs from the
// current one.
void SetFullScreen(int32_t flag);
