// The translation-server client.
#pragma once

void PollTranslationReplies();
void InitTranslationClient();
// The client's three-letter language code.
void SetTranslationLanguage(const char* code);
void ShutdownTranslationClient();

#include <cstdint>

// Turns the translation-server client on.
void EnableTranslationClient();
void SetTranslationServerAddress(uint32_t address);  // most significant byte first
void SetTranslationServerPort(int32_t port);
void SetTranslatorName(const char* name);
void SetTranslationNfwTag(const char* tag);  // the first 15 characters
void SetTranslationGlossaries(const char* text);    // the first character
void SetTranslationDocumentType(const char* text);  // the first character
