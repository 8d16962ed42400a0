// What sound and music register with the layers below them at start-up.
#pragma once

// The sound and music switches and volumes follow their settings.
void RegisterAudioHooks();
