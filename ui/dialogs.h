// Message boxes, the waiting box, the sign and string-query windows and the
// name input, as the login flow and the server's prompts open them.
#pragma once

#include <cstdint>
#include <string_view>

// The modal box: at most one message or waiting box the flow keeps track of.
bool HasModalBox();
void DeleteModalBox();
// A message box with an OK button (style 1 or 2), remembered as the modal box.
void ShowMessageBox(std::string_view text, int style);
// A modal waiting box; its button may be hidden.
void ShowWaitingGump(std::string_view text, bool buttonVisible);
// The sign window of an object; at most one per object.
bool HasSignGumpFor(uint32_t serial);
void ShowSignGump(uint32_t serial, uint16_t art, std::string_view text1, std::string_view text2);
void ShowStringQueryGump(uint32_t serial, uint16_t parentId, std::string_view text1,
                         uint8_t style, uint8_t flag, uint32_t maxLength, std::string_view text2);
// An input control waiting for a name reply takes it, commits and stops
// waiting; false when none waits.
bool DeliverNameToWaitingInput(std::string_view name);
// Every gump but the world view.
void CloseAllGumpsExceptView();
// The width of the game area and of a gump image (0 when absent).
int GetGameAreaWidth();
int GetGumpArtWidth(uint16_t art);
void SelectPlainFontStyle();
