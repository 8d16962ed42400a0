/*
 * Manages the chain of texts an object holds, linked from the newest through `older` and back
 * through `newer`. Nothing here links or unlinks a text: the code counts on CBarkGump's
 * constructor and destructor to do so. Adding a text first makes room by trimming. Saving copies
 * the chain into a shared list by serial, and restoring takes the entries out again and builds new
 * texts from them.
 */
#include "view/overhead_texts.h"

#include <cstddef>
#include <utility>

#include "core/language.h"
#include "view/bark.h"
#include "view/journal.h"
#include "world/world_objects.h"

int32_t CountOverheadTexts(const CStaticObject* object) {
  int32_t n = 0;
  for (const CBarkGump* b = object->overheadTexts; b; b = b->older) ++n;
  return n;
}

void TrimOverheadTexts(CStaticObject* object) {
  int32_t n = CountOverheadTexts(object);
  // Pinned texts count towards the three but are passed over as victims. With four texts, the
  // oldest pinned, the second and third oldest go, leaving two and room for a new one.
  while (n >= 3) {
    CBarkGump* oldest = object->overheadTexts;
    while (oldest && oldest->older) oldest = oldest->older;
    CBarkGump* victim = nullptr;
    for (CBarkGump* b = oldest; b; b = b->newer)
      if (!b->pinned) {
        victim = b;
        break;
      }
    // Only pinned texts are left, so the count cannot fall further.
    if (!victim) break;
    delete victim;
    --n;
  }
}

CBarkGump* AddOverheadText(CStaticObject* object, const char* text, int32_t hue, int32_t font,
                           CGump* shownIn, bool pinned) {
  // Tested before trimming, so a text that goes only to the journal pushes none out.
  if (JournalTextOfClosedContainer(object, text, hue)) return nullptr;
  TrimOverheadTexts(object);
  return new CBarkGump(object, text, hue, font, shownIn, pinned);
}

void ClearOverheadTexts(CStaticObject* object) {
  for (CBarkGump* b = object->overheadTexts; b;) {
    // Read before the delete, which frees the link.
    CBarkGump* older = b->older;
    if (!b->pinned) delete b;
    b = older;
  }
}

// Ends only because deleting the head makes the object point to the next text.
void DestroyAllOverheadTexts(CStaticObject* object) {
  while (object->overheadTexts) delete object->overheadTexts;
}

void ShowStaticNameOverhead(CWorldObject* object) {
  if (!object || !object->IsGameObject()) return;
  auto* s = static_cast<CStaticObject*>(object);
  // Leaves before the prefix mode is touched when a text is already shown.
  if (s->overheadTexts) return;
  // What the click shows next, the name here or the server's answer for a
  // server object, is journaled as what the player sees.
  g_BarkPrefixMode = 3;
  if (s->IsDynamic()) return;
  TrimOverheadTexts(s);
  new CBarkGump(s, s->GetNameWide(), GetLanguageCode(), 995, 3, 0, false);
}

void SaveOverheadTexts(CStaticObject* object) {
  if (!object) return;
  CBarkGump* oldest = object->overheadTexts;
  while (oldest && oldest->older) oldest = oldest->older;
  // Saved oldest first, so that adding them back in list order makes the newest the head again.
  // Whether a text was pinned is not saved; restored ones are unpinned.
  for (CBarkGump* b = oldest; b; b = b->newer) {
    SavedOverheadText t;
    t.serial = object->serial;
    t.wide = b->wide;
    t.text = b->text;
    t.wideText = b->wideText;
    t.language = b->language;
    t.hue = b->hue;
    t.font = b->font;
    t.timerStart = b->timerStart;
    t.lifetime = b->lifetime;
    SavedOverheadTexts().push_back(std::move(t));
  }
}

void RestoreOverheadTexts(CStaticObject* object) {
  if (!object) return;
  // The journal has these lines already.
  g_JournalSuspended = true;
  auto& texts = SavedOverheadTexts();
  for (size_t i = 0; i < texts.size();) {
    if (texts[i].serial != object->serial) {
      ++i;
      continue;
    }
    // Copied before the erase destroys the entry. The index stays put, as the next entry slides
    // into its place.
    const SavedOverheadText t = texts[i];
    texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(i));
    CBarkGump* bark = nullptr;
    if (t.wide) {
      // The wide text is built directly, so room is made here; AddOverheadText does that itself.
      TrimOverheadTexts(object);
      bark = new CBarkGump(object, t.wideText.c_str(), t.language.c_str(), t.hue, t.font, 0, false);
    } else {
      bark = AddOverheadText(object, t.text.c_str(), t.hue, t.font, 0, false);
    }
    if (!bark) continue;
    // With its old start and lifetime the text keeps its remaining time instead of starting
    // afresh.
    bark->timerStart = t.timerStart;
    bark->lifetime = t.lifetime;
  }
  g_JournalSuspended = false;
}
