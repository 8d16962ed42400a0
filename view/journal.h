// The journal.
#pragma once

void ResetJournal();
void FreeJournal();
void CloseJournalSaveFile();
