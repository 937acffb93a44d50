// Shared between the files of the DirectDraw runtime stand-in; not for the system's code.
#pragma once

#include <vector>

namespace ddraw::detail {

void heaps_reset();
// The local heaps' indices, in order (the heaps the runtime places surfaces in).
std::vector<int> local_heaps();

}  // namespace ddraw::detail
