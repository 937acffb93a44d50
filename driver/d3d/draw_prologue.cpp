// The draw prologue every Direct3D draw entry runs before it draws.
#include "driver/core/driver_globals.h"
#include "driver/d3d/draw_prims2.h"
#include "driver/d3d/validation.h"

namespace {
// The display driver's force-reload word (its address at +0x454; none when 0).
bool reload_requested(SharedDriverData* sd) {
    const std::uint32_t address = sdd::ForceReloadWord.get(sd);
    return address && rec::get<std::uint32_t>(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address)), 0);
}
}  // namespace

void DrawPrologue(D3DContext* c) {
    SharedDriverData* sd = OwnerOf(c);
    const auto me = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(c));
    if (sdd::CurrentContext.get(sd) != me) {
        sdd::CurrentContext.put(sd, me);
        c->DirtyBits = dirty::All;
        sdd::ContextSwitched.put(sd, 1);
    }
    // The display driver asks for everything to be sent again (after it used the engine itself).
    if (reload_requested(sd)) {
        c->DirtyBits = dirty::All;
        if (auto* icd = reinterpret_cast<IcdShareRecord*>(static_cast<std::uintptr_t>(sdd::IcdShare.get(sd))))
            icd->reload = 0xFFFFFFFF;
    }
    const DDRAWI_DDRAWSURFACE_GBL* target = c->render_target ? c->render_target->lpGbl : nullptr;
    if ((target ? target->fpVidMem : 0) != c->last_target_address) c->DirtyBits |= dirty::Target;
    if (c->DirtyBits || c->RegisterDirtyBits || c->StageDirtyMask[0] || c->StageDirtyMask[1] || TextureStageChanged(c))
        ValidateHwState(c);
    sdd::ContextSwitched.put(sd, 0);
}
