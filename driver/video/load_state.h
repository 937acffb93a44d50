// The video area's library-wide state as the library is loaded: ResetVideoLoadState puts it back
// (tests and the demonstration, between runs in one process).
#pragma once

void ResetVideoLoadState();
