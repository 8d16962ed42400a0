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

#include <string>

#include "net/pending_calls.h"

// Records the message.
void ShowSystemMessage(uint16_t hue, uint16_t font, std::string_view text) {
  NotePendingCall("ShowSystemMessage:" + std::to_string(hue) + ":" + std::to_string(font) + ":" +
                  std::string(text));
}
// Records the speech.
void SendAsciiSpeechAsUnicode(std::string_view text) {
  NotePendingCall("SendAsciiSpeechAsUnicode:" + std::string(text));
}
// No item hangs on the pointer.
void DeleteDraggedItemGump() {}
// Records the call.
void LeaveFullScreen() { NotePendingCall("LeaveFullScreen"); }
// Records the name.
void SetNamePlateText(uint32_t serial, std::string_view name) {
  NotePendingCall("SetNamePlateText:" + std::to_string(serial) + ":" + std::string(name));
}
// Records the packet until the handler is built.
void HandleUnicodeSpeechPacket(std::span<const uint8_t> packet) {
  NotePendingPacket("HandleUnicodeSpeechPacket", packet);
}
