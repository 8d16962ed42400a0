// The list of mobiles whose action animation runs.
#pragma once

class CMobile;
void AddToAnimatingList(CMobile* mobile);
// Ends the mobile's action; true when ending released the mobile.
bool EndMobileAnimation(CMobile* mobile, bool keep);
