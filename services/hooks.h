// What the client's services register with the layers below them at
// start-up.
#pragma once

// The translation client follows its configuration keys and ends with the
// languages.
void RegisterServicesHooks();
