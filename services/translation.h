// The translation-server client.
#pragma once

void PollTranslationReplies();
void InitTranslationClient();
// The client's three-letter language code.
void SetTranslationLanguage(const char* code);
void ShutdownTranslationClient();
