#include "services/hooks.h"

#include "core/language.h"
#include "core/options.h"
#include "services/translation.h"
#include "net/connection.h"
#include "services/gms_sock.h"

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

  // The connections' pump polls the messenger's socket last.
  SetPumpPoll([] {
    if (g_GMSSock != nullptr) g_GMSSock->Poll();
  });
}
