#include "services/hooks.h"

#include "core/language.h"
#include "core/options.h"
#include "services/translation.h"
#include "net/connection.h"
#include "services/gms_sock.h"
#include "view/bark.h"
#include "services/help.h"
#include "windows/menu_bar.h"

void RegisterServicesHooks() {
  SetSettingHandler("TranslationServer", [](int32_t) { EnableTranslationClient(); });
  SetPairSettingHandler("TranslationServerIPAddress", [](int32_t address, int32_t port) {
    SetTranslationServerAddress(static_cast<uint32_t>(address));
    SetTranslationServerPort(port);
  });
  SetTextSettingHandler("TranslationServerTranslatorName", SetTranslationTranslatorName);
  SetTextSettingHandler("TranslationServerSystranNFWMarker", SetTranslationNfwText);
  SetTextSettingHandler("TranslationServerSystranTopicalGlossaries", SetTranslationGlossaries);
  SetTextSettingHandler("TranslationServerSystranDocumentType", SetTranslationDocumentType);
  SetLanguageShutdownHandler([] { ShutdownTranslationClient(); });

  // Speech over the world is translated by the translation client.
  SetSpeechTranslator([](const char* language, const char16_t* prefix, const char16_t* text,
                         SpeechTranslationReply reply, CWorldObject* object) {
    if (!SetTranslationTargetLanguage(language)) return false;
    return RequestTranslation(prefix, text, reply, nullptr, object) != -1;
  });

  // The menu bar's context-help button opens the help window.
  SetContextHelpOpener(&OpenContextHelpWindow);

  // The connections' pump polls the messenger's socket last.
  SetPumpPoll([] {
    if (g_GMSSock != nullptr) g_GMSSock->Poll();
  });
}
