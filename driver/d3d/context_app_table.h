// The per-application workarounds a new context applies, keyed by the running program's file name.
#pragma once

#include "driver/d3d/d3d_context.h"

// Applies the rules for the program file `name` (no folder): the "F22" prefix rule, then the
// first entry of the table whose name equals it exactly (case-sensitive).
void ApplyContextAppTable(SharedDriverData* sd, D3DContext* context, const char* name);
