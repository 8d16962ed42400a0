// What the client's services register with the layers below them at
// start-up.
#pragma once

// The translation client follows its configuration keys and ends with the
// languages.
void RegisterServicesHooks();
// The part the gump framework hands to the services: the page queue's part
// of the HTML views, internal links and help links.
void RegisterServicesGumpHandlers();
