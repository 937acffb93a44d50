// SurfaceNode: the library's private per-surface record (64 bytes, from SurfaceHeap, never freed:
// a freed node stays in the list and is reused).
#pragma once

#include <cstddef>
#include <cstdint>

struct SurfaceNode {
    std::uint32_t in_use;
    SurfaceNode* next;
    std::uint32_t saved_vidmem;       // the surface's own address, saved by Lock; cleared on reuse
    std::uint32_t owned_block;        // the video-memory block the surface took itself; cleared on reuse
    std::uint32_t texture_state;
    std::uint32_t depth_allocation;
    std::uint32_t heap_index;
    std::uint32_t loaded_palette;
    std::uint32_t palette_block;
    std::uint32_t stride_class;
    union {
        std::uint32_t capture_size;   // overlays
        std::uint32_t palette_slots;  // 8-bit textures: the slots the palette block was made with
    };
    std::uint32_t capture_buffer;
    std::uint32_t capture_address;
    std::uint32_t capture_flags;      // 0x1000000: busmaster capture surface
    std::uint32_t overlay_flip_tag;
    std::uint32_t overlay_flip_time;  // timeGetTime of that flip
};
static_assert(sizeof(SurfaceNode) == 64);
static_assert(offsetof(SurfaceNode, overlay_flip_time) == 60);

SurfaceNode* AllocSurfaceNode();
void FreeSurfaceNode(SurfaceNode* node);
