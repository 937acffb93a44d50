// The SurfaceNode pool: free nodes are reused before the heap is asked for a new one.
#include "driver/core/surface_node.h"

#include "driver/core/driver_globals.h"

SurfaceNode* AllocSurfaceNode() {
    for (SurfaceNode* n = SurfaceNodeList; n; n = n->next) {
        if (n->in_use == 0) {
            n->in_use = 1;
            n->owned_block = 0;
            n->saved_vidmem = 0;  // the last surface may have gone while locked
            return n;
        }
    }
    // The heap may not exist (its creation failed at attach): there is nothing to ask.
    if (!SurfaceHeap) return nullptr;
    auto* n = static_cast<SurfaceNode*>(HeapAlloc(SurfaceHeap, HEAP_ZERO_MEMORY, sizeof(SurfaceNode)));
    if (!n) return nullptr;
    n->in_use = 1;
    n->next = SurfaceNodeList;
    SurfaceNodeList = n;
    return n;
}

void FreeSurfaceNode(SurfaceNode* node) {
    if (node) node->in_use = 0;
}
