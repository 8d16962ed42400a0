/*
 * Hands lower layers callbacks through setter functions, so events there reach the page queue,
 * translation, messenger and help code. RegisterServicesHooks is the wider entry point and calls
 * RegisterServicesGumpHandlers on its way. The callbacks look up the help window, the socket and
 * the pending target when they run, so these may come and go after registration.
 */
#include "services/hooks.h"

#include "core/language.h"
#include "core/options.h"
#include "services/help.h"
#include "services/messenger.h"
#include "services/page_queue.h"
#include "services/page_queue_menu.h"
#include "services/translation.h"
#include "ui/html_document.h"
#include "ui/html_gump.h"
#include "world/target_request.h"
#include "world/world_objects.h"

void RegisterServicesGumpHandlers() {
  SetPageQueueMenuHandler(&RunPageQueueMenu);
  SetHtmlTargetPressHandler([] {
    // A press counts only while a target request is waiting. The object is looked up by serial at
    // press time, and nothing is sent when it is not found.
    if (!GetPendingTargetCallback()) return;
    if (CItem* caller = FindObjectBySerial(PageQueueCall.serial)) SendTargetResponse(caller);
  });
  SetInternalHtmlLinkHandler([](std::u16string_view href) { SendMessengerCommand(1, href); });
  SetHelpTopicLinkHandler(&ShowHelpTopic);
  SetHelpLinkHandler([](std::u16string_view href) {
    if (g_ContextHelpGump) g_ContextHelpGump->FollowLink(href);
  });
}
#include "net/connection.h"
#include "services/gms_sock.h"
#include "view/bark.h"
#include "services/help.h"
#include "windows/menu_bar.h"

void RegisterServicesHooks() {
  SetSettingHandler("TranslationServer", [](int32_t) { EnableTranslationClient(); });
  SetPairSettingHandler("TranslationServerIPAddress", [](int32_t address, int32_t port) {
    // The address arrives as a signed number; the cast keeps its 32 bits, so one with the top bit
    // set comes through unchanged.
    SetTranslationServerAddress(static_cast<uint32_t>(address));
    SetTranslationServerPort(port);
  });
  SetTextSettingHandler("TranslationServerTranslatorName", SetTranslationTranslatorName);
  SetTextSettingHandler("TranslationServerSystranNFWMarker", SetTranslationNfwText);
  SetTextSettingHandler("TranslationServerSystranTopicalGlossaries", SetTranslationGlossaries);
  SetTextSettingHandler("TranslationServerSystranDocumentType", SetTranslationDocumentType);
  SetLanguageShutdownHandler([] { ShutdownTranslationClient(); });
  RegisterServicesGumpHandlers();

  // Speech over the world is translated by the translation client.
  SetSpeechTranslator([](const char* language, const char16_t* prefix, const char16_t* text,
                         SpeechTranslationReply reply, CWorldObject* object) {
    // The language must be accepted before the request is made; a refusal there, or -1 from the
    // request, gives the caller false.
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
