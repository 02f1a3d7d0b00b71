// What the player calls to make the shell's components known to templates and scenes, and to
// learn whether the run ended in a fatal error.
#pragma once

void RegisterHostComponents();
bool HostHitFatalError();
