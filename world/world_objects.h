// World object classes, their pools and the tile data they read.
#pragma once

void InitWorldObjects();
void FreeTileData();
// Per world tick: animation and behaviour of the objects.
void TickWorldObjects();
// Once a second: ages and drops saved overhead texts.
void AgeSavedOverheadTexts();
// Masks the obscene words of a UTF-16 text in place.
void FilterObscenityWide(char16_t* text);
