// Hand-off to a pending patch left by the launcher.
#pragma once

bool HasPendingPatch();
bool ApplyPendingPatch();
