// What the client's services register with the layers below them at
// start-up.
#pragma once

// The translation client follows its configuration keys, ends with the
// languages and translates speech over the world; the menu bar's context
// help opens the help window; the connections' pump polls the messenger.
void RegisterServicesHooks();
// The part the gump framework hands to the services: the page queue's part
// of the HTML views, internal links and help links.
void RegisterServicesGumpHandlers();
