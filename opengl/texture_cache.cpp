// The device records of the texture handles and the residency cache: textures whose source lives
// outside video memory are copied in when drawn with, the oldest copies making room for new ones;
// and the binding of device textures to the two stages.
#include <cstdlib>

#include "opengl/context.h"
#include "opengl/device.h"
#include "opengl/frx_device.h"
#include "opengl/log.h"
#include "opengl/texture_manager.h"
#include "opengl/vertex_batch.h"

// One record per texture handle, indexed by the handle itself, from 0 to kTextureHandles - 1.
TextureCacheEntry g_texture_cache[kTextureHandles];
// A doubly linked list of the entries that have a video-memory copy, oldest first. CacheTexture
// appends at the newest end, and eviction scans from the oldest.
TextureCacheList g_cache_list = {nullptr, nullptr};
// The device handle last bound on each stage. kStageUnknown matches no handle, so the next bind
// always reaches the device.
std::uint32_t g_stage_binding[2] = {kStageUnknown, kStageUnknown};

namespace {

constexpr std::uint32_t kPlacementSecondMemory = 0xC0000000u;

TextureCacheEntry* Entry(int handle) {
    // Out-of-range handles give null, so every handle-taking function here ignores them.
    return handle >= 0 && handle < kTextureHandles ? &g_texture_cache[handle] : nullptr;
}

void SelectStage(std::uint32_t stage) { FrxSetState(kFrxStateStage, stage); }

// The oldest cached texture that no unit has bound, or null.
TextureCacheEntry* EvictionVictim() {
    for (TextureCacheEntry* e = g_cache_list.oldest; e; e = e->newer)
        if (!e->in_use) return e;
    return nullptr;
}

}  // namespace

void UncacheAllTextures() {
    // The loop ends because each pass removes the oldest entry from the list. Either
    // UncacheTexture unlinks it, or, when it cannot be uncached (for example, its video handle is
    // its source), it is simply unlinked.
    while (TextureCacheEntry* e = g_cache_list.oldest) {
        if (!UncacheTexture(e)) CacheListUnlink(e);
    }
}

// The entry must not already be in the list, or the links would be corrupted.
void CacheListAppend(TextureCacheEntry* entry) {
    entry->older = g_cache_list.newest;
    entry->newer = nullptr;
    if (g_cache_list.newest)
        g_cache_list.newest->newer = entry;
    else
        g_cache_list.oldest = entry;
    g_cache_list.newest = entry;
}

void CacheListUnlink(TextureCacheEntry* entry) {
    // The else-if tests leave the ends alone when the entry is not in the list. Resetting its
    // links afterwards makes a second unlink harmless.
    if (entry->older)
        entry->older->newer = entry->newer;
    else if (g_cache_list.oldest == entry)
        g_cache_list.oldest = entry->newer;
    if (entry->newer)
        entry->newer->older = entry->older;
    else if (g_cache_list.newest == entry)
        g_cache_list.newest = entry->older;
    entry->older = nullptr;
    entry->newer = nullptr;
}

void EnableTexturing() { FrxSetState(kFrxStateTexturing, 1); }
void DisableTexturing() { FrxSetState(kFrxStateTexturing, 0); }

void BindStageTexture(int stage, std::uint32_t device_handle) {
    // Handle 0 only switches texturing off and leaves the remembered binding as it is.
    if (device_handle == 0) {
        DisableTexturing();
        return;
    }
    // No stage is selected here: the texture goes to whichever stage the device has selected, so
    // the caller must have selected `stage` first.
    if (device_handle == g_stage_binding[stage]) return;
    // A binding the device refused is not remembered: the next bind tries again.
    if (!FrxSetState(kFrxStateStageTexture, device_handle)) {
        ReportDeviceError();
        g_stage_binding[stage] = kStageUnknown;
        return;
    }
    g_stage_binding[stage] = device_handle;
}

void UnbindFromStages(FrxHandle device_handle) {
    if (device_handle == 0) return;
    // The recorded binding becomes 0, not kStageUnknown, because the device now holds no texture
    // there. Clearing texture_state_valid makes the batch rebind before its next draw.
    if (g_stage_binding[0] == device_handle) {
        FrxSetState(kFrxStateStageTexture, 0);
        g_stage_binding[0] = 0;
        DisableTexturing();
        g_batch.texture_state_valid = false;
    }
    if (g_stage_binding[1] == device_handle) {
        SelectStage(1);
        FrxSetState(kFrxStateStageTexture, 0);
        g_stage_binding[1] = 0;
        DisableTexturing();
        // Stage 0 is always left selected afterwards, which is what BindStageTexture's callers
        // expect.
        SelectStage(0);
        g_batch.texture_state_valid = false;
    }
}

void MarkTextureInUse(int handle) {
    // An entry marked in use is passed over by EvictionVictim until it is marked unused again.
    if (TextureCacheEntry* e = Entry(handle)) e->in_use = 1;
}
void MarkTextureUnused(int handle) {
    if (TextureCacheEntry* e = Entry(handle)) e->in_use = 0;
}

bool IsTextureMipmapped(int handle) {
    const TextureCacheEntry* e = Entry(handle);
    // Both conditions are needed: at least two levels, and all_levels set.
    return e && e->level_count >= 2 && e->all_levels;
}

bool TextureHasAlpha(int handle) {
    const TextureCacheEntry* e = Entry(handle);
    // Every format code except 1 and 2 counts as having alpha. An invalid handle counts as having
    // none.
    return e && e->format_code != 1 && e->format_code != 2;
}

// Answers the device handle to draw with, or 0. A texture that is already cached or resident is
// answered at once without another copy.
std::uint32_t CacheTexture(int handle, int flags) {
    TextureCacheEntry* e = Entry(handle);
    if (!e || !e->source_handle) return 0;
    if (e->error) {
        LogPrintf("CacheTexture: Attempt to cache texture flagged with ERROR");
        return 0;
    }
    if (e->state != kTextureNotResident) return e->video_handle;

    // For example, a 256-wide texture at 0.5 bytes per texel has a pitch of 128.
    const int pitch = static_cast<int>(static_cast<float>(e->width) * e->bytes_per_texel);
    FrxHandle copy = 0;
    auto create = [&](std::uint32_t placement) {
        return FrxCreateTexture(placement | static_cast<std::uint32_t>(e->format_code), e->width, pitch, e->height,
                                e->level_count, e->pixel_flags, nullptr, &copy) != 0;
    };
    bool serious_error = false;
    e->second_memory = 0;
    // Each pass tries ordinary placement, then the second memory unless the caller forbids it,
    // then frees one unbound cached texture and tries again.
    while (!create(0)) {
        if (!(flags & kCacheNoSecondMemory) && create(kPlacementSecondMemory)) {
            e->second_memory = 1;
            break;
        }
        // An empty list leaves nothing to free. After one serious error, the whole cache has
        // already been flushed once, so a further failure gives up.
        if (!g_cache_list.oldest || serious_error) return 0;
        // A texture a unit has bound stays: the glBegin that is binding textures may draw with it.
        TextureCacheEntry* victim = EvictionVictim();
        if (!victim) {
            LogPrintf("CacheTexture: every cached texture is bound to a unit");
            return 0;
        }
        if (!UncacheTexture(victim)) {
            LogPrintf("CacheTexture: serious error, couldn't free in uncache");
            // Flushing everything gives the creation one last chance with all evictable memory
            // free.
            UncacheAllTextures();
            serious_error = true;
        }
    }
    CacheListAppend(e);
    e->state = kTextureCached;
    e->video_handle = copy;
    // A failed copy is only reported: the entry stays cached and its handle is still returned.
    if (!FrxCopyTexture(copy, e->source_handle)) ReportDeviceError();
    return copy;
}

int UncacheTexture(TextureCacheEntry* entry) {
    // Answers 1 only when a video-memory copy was freed. A resident texture, whose video handle is
    // its source, is left alone and answers 0.
    if (!entry || entry->state != kTextureCached) return 0;
    if (entry->video_handle == entry->source_handle) return 0;
    // The copy is unbound before it is freed, so no stage keeps a freed handle.
    UnbindFromStages(entry->video_handle);
    FrxFreeTexture(entry->video_handle);
    entry->video_handle = 0;
    entry->second_memory = 0;
    entry->state = kTextureNotResident;
    CacheListUnlink(entry);
    return 1;
}

// Answers -1 for a bad handle or an unexpected state, 0 when nothing was held in video memory, and
// 1 when something was released. A resident texture keeps its device texture and is only unbound.
int ReleaseTextureState(int handle) {
    TextureCacheEntry* e = Entry(handle);
    if (!e) return -1;
    switch (e->state) {
        case kTextureNotResident: return 0;
        case kTextureCached: UncacheTexture(e); return 1;
        case kTextureResident: UnbindFromStages(e->video_handle); return 1;
        default: return -1;
    }
}

void ResetTextureRecord(int handle) {
    TextureCacheEntry* e = Entry(handle);
    if (!e) return;
    // source_handle is not freed here; callers such as DeleteTexture free it first.
    if (e->saved_source_handle) FrxFreeTexture(e->saved_source_handle);
    std::free(e->system_copy);
    e->system_copy = nullptr;
    e->last_level = -1;
    e->source_handle = 0;
    e->video_handle = 0;
    e->saved_source_handle = 0;
    e->state = kTextureEmpty;
    e->error = 0;
    e->all_levels = 0;
}

void DeleteTexture(int handle) {
    TextureCacheEntry* e = Entry(handle);
    if (!e) return;
    // Releasing first frees any copy and unbinds the stages before the source itself is freed.
    ReleaseTextureState(handle);
    // After the release, the video handle should be 0 or the source itself.
    if (e->video_handle && e->video_handle != e->source_handle)
        LogPrintf("DeleteTexture: cache logic error, freed texture expected to have null VRAM handle");
    std::free(e->system_copy);
    e->system_copy = nullptr;
    if (e->source_handle) {
        FrxFreeTexture(e->source_handle);
        ResetTextureRecord(handle);
    }
}

void EvictAllTextures() {
    UncacheAllTextures();
    g_cache_list = {nullptr, nullptr};
    for (TextureCacheEntry& e : g_texture_cache) {
        if (e.state == kTextureEmpty || !e.source_handle) continue;
        if (e.saved_source_handle) {
            // The video-memory texture that took over from the source gives its texels back to it.
            if (!FrxCopyTexture(e.saved_source_handle, e.source_handle)) ReportDeviceError();
            // The replacing texture is unbound before it is freed. The saved source then becomes
            // the texture's source again, so the next draw copies it back in.
            UnbindFromStages(e.source_handle);
            FrxFreeTexture(e.source_handle);
            e.source_handle = e.saved_source_handle;
            e.saved_source_handle = 0;
        }
        e.state = kTextureNotResident;
        e.video_handle = 0;
        e.second_memory = 0;
    }
}

// Empties every record and forgets the stage bindings (a new device).
void ClearTextureRecords() {
    g_cache_list = {nullptr, nullptr};
    for (TextureCacheEntry& e : g_texture_cache) {
        std::free(e.system_copy);
        // Value-initialising clears every field and link. last_level and state are then set to the
        // same empty values ResetTextureRecord uses.
        e = TextureCacheEntry{};
        e.last_level = -1;
        e.state = kTextureEmpty;
    }
    g_stage_binding[0] = kStageUnknown;
    g_stage_binding[1] = kStageUnknown;
}
