// Stand-ins for world-view, speech and input services that later work builds.
#include "view/cursor.h"
#include "view/journal.h"
#include "view/light.h"
#include "view/speech.h"
#include "view/world_view.h"

// No cursor state yet.
void InitCursors() {}
// Nothing to free.
void FreeCursors() {}
// No cursor images.
void BuildCursorImages() {}
// The flag is not used yet.
void SetSoftwareCursorEnabled(int) {}
// The journal is empty.
void ResetJournal() {}
// Nothing to free.
void FreeJournal() {}
// No save file is open.
void CloseJournalSaveFile() {}
// No light shapes.
void LoadLightData() {}
// Nothing to unmap.
void FreeLightData() {}
// No world view yet.
void CreateWorldView() {}
// Nothing to draw yet.
void RenderFrame() {}
// No path to walk.
void StepAlongPath() {}
// No effects.
void TickMovingEffects() {}
// No hover to track.
void UpdateMouseHover() {}
// No queued speech.
void FlushSpeechQueue() {}
PlayerSpeechStyleT PlayerSpeechStyle;
// An empty speech line.
CSpeechEntry::CSpeechEntry() = default;
CSpeechEntry::~CSpeechEntry() = default;
CSpeechEntry* g_SpeechEntry = nullptr;

// Nothing to switch yet.
void SetFullScreen(bool) {}
// No circle yet.
void SetCircleTransRadius(int32_t) {}
// No circle yet.
void SetCircleTransPos(int32_t, int32_t) {}
// No edge pieces yet.
void RelayoutGameAreaEdges() {}
PopupHelpSettingsT PopupHelpSettings;
