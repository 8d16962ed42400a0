// Stand-ins for login front-end services that later work builds.
#include "frontend/front_end.h"
#include "frontend/splash.h"
#include "frontend/video.h"

#include "core/session.h"
#include "ui/dialogs.h"

// No splash art yet: goes straight to the main menu; the callback is not called.
void ShowSplash(int32_t, uint32_t, void (*)()) { ShowMainMenuGump(); }
// No video plays.
bool IsVideoPlaying() { return false; }
// Nothing to close.
void CloseVideo() {}
// An empty video screen.
CVideoScreenGump::CVideoScreenGump(const char*, int, int) {}
CVideoScreenGump::~CVideoScreenGump() = default;
bool InWorldFlag = false;

#include <string>

#include "net/pending_calls.h"

namespace {
bool g_CharacterScreenStandIn = false;
size_t g_CharacterCountStandIn = 0;
}  // namespace
// Records the call.
void HideLoginPanel() { NotePendingCall("HideLoginPanel"); }
// Records the call.
void RememberLoginPanel() { NotePendingCall("RememberLoginPanel"); }
// Records the call.
void ShowShardListScreen(bool autoPick) {
  NotePendingCall(std::string("ShowShardListScreen:") + (autoPick ? "1" : "0"));
}
// Whether a stand-in screen exists.
bool HasCharacterScreen() { return g_CharacterScreenStandIn; }
// Records the call and remembers an empty screen.
void CreateCharacterScreen() {
  NotePendingCall("CreateCharacterScreen");
  g_CharacterScreenStandIn = true;
  g_CharacterCountStandIn = 0;
}
// Forgets the screen.
void DeleteCharacterScreen() {
  if (g_CharacterScreenStandIn) NotePendingCall("DeleteCharacterScreen");
  g_CharacterScreenStandIn = false;
  g_CharacterCountStandIn = 0;
}
// Records the character and counts it.
void AddCharacterToScreen(std::string_view name, uint32_t slot) {
  NotePendingCall("AddCharacter:" + std::string(name) + ":" + std::to_string(slot));
  ++g_CharacterCountStandIn;
}
// Forgets the characters.
void ClearCharacterScreen() {
  NotePendingCall("ClearCharacterScreen");
  g_CharacterCountStandIn = 0;
}
// The counted characters.
size_t CharacterScreenCount() { return g_CharacterCountStandIn; }
// Records the call.
void ActivateCharacterScreen() { NotePendingCall("ActivateCharacterScreen"); }
// Records the call.
void StartCharacterCreation() { NotePendingCall("StartCharacterCreation"); }
// Records the call.
void CreateMainMenuGump() { NotePendingCall("CreateMainMenuGump"); }
// No profession chosen.
uint8_t GetChosenProfession() { return 0; }
// Until the login screen exists: a message box with one line of text.
void ShowMainMenuGump() { ShowMessageBox("Welcome", nullptr, 1, 0, 0, 0); }

#include "core/window_state.h"
#include "ui/draw.h"
#include "ui/gump_manager.h"
// The art alone, centred and modal; the message is not drawn yet.
CIGRSaveGump::CIGRSaveGump(int32_t number) : CGump(0, 0, 0, nullptr, 1, 0, 0) {
  debugName = "IGR save gump";
  messageNumber = number;
  int32_t w = 0, h = 0;
  GetGumpSize(2070, w, h);
  width = rowStride = w;
  height = h;
  x = GetScreenHalfWidth() - w / 2;
  y = GetScreenHalfHeight() - h / 2;
  if (GumpImage* image = SetFrameImage(0, w, h))
    DrawGumpClipped(SpanCopyTransparent, 2070, GumpRect{0, 0, w, h}, 0, 0, image->pixels.data(),
                    image->width, image->height);
  ModalGump = this;
}
CIGRSaveGump::~CIGRSaveGump() {
  if (ModalGump.Get() == this) ModalGump.Reset();
}

#include "frontend/shard_list.h"

LiveRef<CShardListGump> ShardListScreen;
// Records the shard and closes the screen.
void CShardListGump::SelectShard(int32_t shardId) {
  NotePendingCall("SelectShard:" + std::to_string(shardId));
  delete this;
}
// Records the sort key.
void OnShardSortClicked(CGump* list) {
  NotePendingCall("OnShardSortClicked:" + std::to_string(list ? list->pressedButtonId : 0));
}
