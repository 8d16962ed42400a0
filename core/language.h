// The client language.
#pragma once

// 0 English, 1 Korean, 2 Japanese, 3 German, 4 French, 5 Spanish.
int GetLanguageIndex();
