// The translation-server client.
#pragma once

void PollTranslationReplies();
