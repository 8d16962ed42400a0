/*
 * Binds four setting names to callbacks: the two switches treat any nonzero value as on, the two
 * volumes pass through unchanged.
 */
#include "audio/hooks.h"

#include "audio/music.h"
#include "audio/sound.h"
#include "core/options.h"

void RegisterAudioHooks() {
  SetSettingHandler("Sound", [](int32_t on) { EnableSound(on != 0); });
  SetSettingHandler("Music", [](int32_t on) { EnableMusic(on != 0); });
  SetSettingHandler("SoundVol", [](int32_t volume) { SetSoundMasterVolume(volume); });
  SetSettingHandler("MusicVol", [](int32_t volume) { SetMusicVolume(volume); });
}
