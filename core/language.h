// Languages and localised messages.
#pragma once

void InitLanguages();
void ShutdownLanguages();
void InitLanguageServices();
// The three-letter code of the client's language ("enu", "jpn", ...).
const char* GetLanguageCode();
void RefreshLanguageIndex();
int GetLanguageIndex();
