// The gump manager: the top-level list, the keyboard focus, the modal gump,
// hit testing, the per-frame pass, the close sweeps and the remembered
// positions of server gumps.
#pragma once

#include <cstdint>
#include <utility>

#include "ui/gump.h"

void InitGumpSystem();
// Run at the end of every InitGumpSystem (the game windows load the skill
// groups there); null for none.
void RegisterGumpGlobalsInitializer(void (*initializer)());
void ShutdownGumpSystem();
void UpdateGumpsPerFrame();
// Per-frame work of other folders that the gump manager's tick runs, in the
// order registered (a second registration of the same function is ignored),
// at its place in the pass: first of all (the timed overhead texts expire),
// before the gumps' updates (the radar), right after them (the damage
// numbers rise with their mobiles), after that (the item-properties popup),
// and last (the name plates).
enum class GumpFrameStep { kStart, kBeforeUpdate, kAfterUpdate, kAfterDamageNumbers, kEnd };
void RegisterGumpFrameTick(void (*tick)(), GumpFrameStep step);

// Front-most and back-most top-level gumps.
CGump* TopLevelHead();
CGump* TopLevelTail();

// While set only this gump is hit-tested.
extern GumpHandle ModalGump;
// The gumps the pointer code holds: the captured and the hovered one.
extern GumpHandle CapturedGump;
extern GumpHandle HoverGump;
// Set by the party chat window while it exists.
extern GumpHandle PartyChatGump;
// The open object-help popup (one at most), set and cleared by the popup;
// the pointer code closes it when the pointer leaves it.
extern GumpHandle PopupHelpGump;
// Set while a destructor destroys its children.
extern int32_t DeletingChildrenFlag;

void SetFocusGump(CGump* gump);
void ReleaseFocus();
// Told after the focus moved to a gump or was released (the speech line
// shows its caret again); the world view registers it.
void SetFocusChangeHandler(void (*handler)());
// Asked, when a gump loses the focus and the framework's own controls do
// not commit it, whether a window committed what it was editing (a
// profile its biography); the game windows register it.
void SetFocusCommitHandler(bool (*handler)(CGump* gump));

// The gump bound to the object in `list` and its children (depth first):
// course and stack gumps always, a container window for a container when
// nothing is asked for, a mobile's paperdoll, shop or status window as
// asked, or any other window of it when nothing is.
class CWorldObject;
CGump* FindGumpForObject(CWorldObject* object, bool wantPaperdoll, bool wantShop, CGump* list,
                         bool wantStatus);
// Deletes every generic gump of the type id (the server's close request).
void CloseGenericGumpById(uint32_t typeId, uint32_t button);

// The paperdoll of the mobile that wears the object, or the window of the
// container that holds it; none when nothing holds it.
CGump* FindGumpShowingParent(CWorldObject* object);
// The single click on an object: the look request (0x09), unless the
// handler the game windows register answers it (objects that carry a
// property list answer through the properties popup) and returns true.
void SendSingleClick(uint32_t serial);
void SetSingleClickHandler(bool (*handler)(uint32_t serial));

CGump* FindGumpAtPoint(int32_t x, int32_t y, CGump* exclude, bool barksClickThrough);
// FindGumpAtPoint at one point, excluding nothing, with the bark gumps
// taken (first) and clicked through (second): one walk serves both unless
// the first window hit is a bark that clicks through.
std::pair<CGump*, CGump*> FindGumpAtPointBothWays(int32_t x, int32_t y);
bool IsBarkGumpClickable(CGump* gump);

void CloseDisposableGumps();
void CloseDisposableGumpsReplying();
void CloseObjectGumps();
void CloseAllGumpsExceptView();
void CloseMissileGumps();
// Moves every effect's screen points by the view's scroll.
void ShiftMissileGumps(int32_t dx, int32_t dy);

void SetMasterGumpId(uint32_t gumpTypeId, uint32_t masterId);
void RememberGumpPosition(uint32_t gumpTypeId, int32_t x, int32_t y);
struct RememberedGumpPosition {
  int32_t x = -1, y = -1, extra = -1;
};
void GetRememberedGumpPosition(RememberedGumpPosition& result, uint32_t gumpTypeId);
void ClearGumpPositionMaps();

// The gump list's walking cursors; the destructor moves them past a gump
// that goes away.
void AdvanceCursorsPast(CGump* gump);
