// Contexts: creation with its defaults and the per-application table, the context list,
// destruction, destruction by process and new render targets.
#include "driver/d3d/emitters.h"
#include "platform/fault/control.h"
#include "tests/common/fault_loop.h"
#include "tests/driver/d3d/d3d_fixture.h"

namespace {

// Fixture for the context tests. Each test starts with the driver begun and the fixture's 640x480
// target and depth surfaces placed, so NewContext can create a context straight away.
class ContextTest : public D3DFixture {
protected:
    void SetUp() override {
        D3DFixture::SetUp();
        // Begin3D runs after the base SetUp has reset the Direct3D load state. It starts the
        // driver and places the target and depth surfaces that every NewContext call here passes
        // to context creation.
        Begin3D();
    }
    // Reads the ICD share area as a record, so tests can check the context count kept there.
    IcdShareRecord* icd() { return reinterpret_cast<IcdShareRecord*>(display16::icd_share()); }
};

// File name (the part after the last backslash) to the bits the table sets.
struct AppCase {
    // The full path given to process_set. The table matches only the text after the last
    // backslash, byte for byte.
    const char* path;
    // Expected AppCompatFlags, AppCompatFlags2 and DriverOptions after creation, starting from all
    // three cleared.
    std::uint32_t af, af2, dop;
};
// Neighbouring pairs such as UNREAL.EXE and unreal.exe, or F22ABC and F22AB, test each boundary
// from both sides: case, prefix length, and folder name versus file name.
const AppCase kAppCases[] = {
    {"C:\\GAMES\\GAMEMAIN.EXE", 0x100, 0, 0},
    {"C:\\GAMES\\UNREAL.EXE", 0x2000, 0, 0},
    {"C:\\GAMES\\unreal.exe", 0, 0, 0},            // the comparison is case-sensitive
    {"C:\\GAMES\\Unreal.exe", 0, 0, 0},
    {"C:\\EAW\\EAW.EXE", 0x54C000, 0, 0},
    {"C:\\CLIENT.EXE", 0x20100, 0x4, 0},
    {"D:\\TOMB3.EXE", 0, 0, 0x4},
    {"D:\\APHAVOC.EXE", 0, 0x40, 0x4},
    {"D:\\RMG.EXE", 0x40000000, 0x8, 0},
    {"D:\\LOL3.DAT", 0x4000, 0, 0},
    {"D:\\A B\\SEGA RALLY 2.EXE", 0x80000000, 0, 0},
    {"D:\\WMAIN.EXE", 0, 0x1, 0},
    {"D:\\UNREALTOURNAMENT.EXE", 0x100, 0, 0},
    {"D:\\F22.EXE\\GAME.EXE", 0, 0, 0},             // only the file name counts
    {"C:\\F22LIGHTNING.EXE", 0x21800, 0, 0},        // F22 prefix, not in the table
    {"C:\\F22D3DGI.EXE", 0x21800 | 0x1000, 0, 0},  // the prefix rule, then its entry
    {"C:\\F22ABC", 0x21800, 0, 0},                  // six characters qualify
    {"C:\\F22AB", 0, 0, 0},                         // five do not
    {"C:\\f22abc.exe", 0, 0, 0},
    {"GAMEMAIN.EXE", 0x100, 0, 0},                  // a path without a folder
};

// Each case clears the three words, creates a context as that process and destroys it again, so
// one case's bits cannot reach the next.
TEST_F(ContextTest, PerApplicationTableByFileName) {
    for (const AppCase& k : kAppCases) {
        SCOPED_TRACE(k.path);
        // 0x1000 is the pid NewContext passes by default, so the new context belongs to the
        // process whose path is set here.
        win32::process_set(0x1000, k.path);
        sdd::AppCompatFlags.put(sd, 0);
        sdd::AppCompatFlags2.put(sd, 0);
        sdd::DriverOptions.put(sd, 0);
        D3DContext* c = NewContext();
        EXPECT_EQ(sdd::AppCompatFlags.get(sd), k.af);
        EXPECT_EQ(sdd::AppCompatFlags2.get(sd), k.af2);
        EXPECT_EQ(sdd::DriverOptions.get(sd), k.dop);
        EXPECT_EQ(DestroyContext(Handle(c)), D3D_OK);
    }
}

// FISHING.EXE gets a fixed W range at creation. A later context under an unlisted process shows
// that option TSL by itself adds 0x20000 to AppCompatFlags.
TEST_F(ContextTest, FishingGetsItsWRangeAndTslAddsClipBit) {
    win32::process_set(0x1000, "C:\\FISH\\FISHING.EXE");
    D3DContext* c = NewContext();
    // Compared by bit pattern, so the exact float stored in w_far is checked rather than a rounded
    // value.
    EXPECT_EQ(FloatBits(c->w_far), 0x46147000u);
    EXPECT_EQ(c->w_near, 0.0f);
    EXPECT_EQ(c->w_range_exponent, 1u);
    // Only bits that creation keeps may remain, so the table gives FISHING.EXE no compatibility
    // bits of its own.
    EXPECT_EQ(sdd::AppCompatFlags.get(sd) & ~appcompat::KeptByContextCreate, 0u);

    win32::process_set(0x1000, "C:\\DEMO.EXE");
    // DEMO.EXE matches no entry, so any bit that appears comes from TSL being set before creation.
    sdd::DriverOptions.set_bits(sd, opt::TSL);
    NewContext();
    EXPECT_EQ(sdd::AppCompatFlags.get(sd), 0x20000u);
}

// AppCompatFlags is all ones before creation. Creation clears every bit except the ones it keeps,
// so an unlisted name leaves exactly 0x830.
TEST_F(ContextTest, CreationKeepsOnlyTheRunTimeBitsOfTheLastRules) {
    win32::process_set(0x1000, "C:\\DEMO.EXE");
    sdd::AppCompatFlags.put(sd, 0xFFFFFFFF);
    NewContext();
    EXPECT_EQ(sdd::AppCompatFlags.get(sd), 0x830u);
}

TEST_F(ContextTest, WithoutTheModuleNameTheTableIsNotApplied) {
    win32::process_set(0x1000, "C:\\GAMES\\GAMEMAIN.EXE");
    sdd::AppCompatFlags.put(sd, 0);
    // With the module-name call failing, no file name is looked up, so GAMEMAIN's 0x100 is never
    // set. Creation itself still succeeds.
    fault::fail_call("GetModuleFileNameA");
    NewContext();
    EXPECT_EQ(sdd::AppCompatFlags.get(sd), 0u);
}

TEST_F(ContextTest, NewContextHasItsDefaults) {
    // Starting the frame counter at 7 shows that creation sets it back to 0.
    D3DFrameCounter = 7;
    const DWORD count_before = icd()->context_count;
    // pid 0x2222 differs from the default, which shows process_id comes from the create request.
    D3DContext* c = NewContext(true, 0x2222);
    EXPECT_EQ(c->head.owner, sd);
    EXPECT_EQ(c->head.pacing_flags, 0u);
    // Every dirty bit is set, so the first validation sends the whole state.
    EXPECT_EQ(c->DirtyBits, 0x3FFFFu);
    EXPECT_EQ(c->cull_mode, 3u);
    EXPECT_EQ(c->src_blend, 2u);
    EXPECT_EQ(c->dest_blend, 1u);
    EXPECT_EQ(c->alpha_func, 8u);
    EXPECT_EQ(c->z_enable, 1u);  // Z buffering on the depth buffer given
    EXPECT_EQ(c->z_func, 4u);
    EXPECT_EQ(c->shade_mode, 2u);
    EXPECT_EQ(c->fill_mode, 3u);
    EXPECT_EQ(c->fog_table_start, 0.0f);
    EXPECT_EQ(c->fog_table_end, 1.0f);
    EXPECT_EQ(c->fog_table_density, 1.0f);
    EXPECT_EQ(c->regs_1e[0], 1u << 26);
    // 0x10 and 0x20 come from the depth buffer given here. The depth-less test below expects 0x100
    // alone.
    EXPECT_EQ(c->RenderFlags, 0x100u | 0x10u | 0x20u);
    EXPECT_EQ(c->RegisterDirtyBits, 0u);
    EXPECT_EQ(c->render_target, target);
    EXPECT_EQ(c->depth_buffer, depth);
    // FVF triangles start at EmitFvfTriangle until something replaces it.
    EXPECT_EQ(c->fvf_triangle_emitter, &EmitFvfTriangle);
    EXPECT_EQ(c->process_id, 0x2222u);
    EXPECT_EQ(c->StageDirtyMask[0], 0x1F707Fu);
    EXPECT_EQ(c->StageDirtyMask[1], 0x1F707Fu);
    // Stage states: texture, COLOROP, ARG1, ARG2, ALPHAOP, ARG1, ARG2, ..., TEXCOORDINDEX (11),
    // ADDRESS/U/V (12-14), MAG, MIN, MIP (16-18), LOD bias (19), MAXMIPLEVEL (20), MAXANISOTROPY (21).
    const std::uint32_t stage0[24] = {0, 4, 2, 1, 2, 2, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 0, 12, 1, 0, 0};
    // Stage 1 differs from stage 0 only in COLOROP and ALPHAOP (1 instead of 4 and 2) and in
    // TEXCOORDINDEX, which is 1.
    const std::uint32_t stage1[24] = {0, 1, 2, 1, 1, 2, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 1, 1, 0, 12, 1, 0, 0};
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(c->StageStates[0][i], stage0[i]) << "stage 0 state " << i;
        EXPECT_EQ(c->StageStates[1][i], stage1[i]) << "stage 1 state " << i;
    }
    // legacy_ops matches stage 0's six operation and argument entries.
    const std::uint32_t legacy[6] = {4, 2, 1, 2, 2, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(c->legacy_ops[i], legacy[i]);
    // The shared count rises by one for each context created.
    EXPECT_EQ(icd()->context_count, count_before + 1);
    EXPECT_TRUE(sdd::HardwareFlags.get(sd) & hwflag::Direct3DActive);
    EXPECT_EQ(D3DFrameCounter, 0u);
    // Creation makes the new context the pacing context, with flags 15.
    EXPECT_EQ(Pacing.context, c);
    EXPECT_EQ(Pacing.flags, 15u);
    // The log2 table and the pre-transformed vertex layout.
    EXPECT_EQ(Log2Table[1], 0);
    // Log2Table maps each power of two to its exponent, for example 2048 to 11.
    EXPECT_EQ(Log2Table[2], 1);
    EXPECT_EQ(Log2Table[256], 8);
    EXPECT_EQ(Log2Table[2048], 11);
    // Byte offsets: rhw follows three 4-byte coordinates at 12, the two colours sit at 16 and 20,
    // one texture pair at 24, and each vertex takes 32 bytes. texcoord[1] stays 0.
    EXPECT_EQ(TlVertexLayout.rhw, 12u);
    EXPECT_EQ(TlVertexLayout.diffuse, 16u);
    EXPECT_EQ(TlVertexLayout.specular, 20u);
    EXPECT_EQ(TlVertexLayout.texcoord[0], 24u);
    EXPECT_EQ(TlVertexLayout.texcoord[1], 0u);
    EXPECT_EQ(TlVertexLayout.size, 32u);
}

// With no depth buffer, RenderFlags holds only 0x100 and z_enable is 0. With a depth buffer they
// are 0x130 and 1.
TEST_F(ContextTest, WithoutDepthBufferTheZFlagsStayClear) {
    D3DContext* c = NewContext(false);
    EXPECT_EQ(c->depth_buffer, nullptr);
    EXPECT_EQ(c->RenderFlags, 0x100u);
    EXPECT_EQ(c->z_enable, 0u);
}

// Each new context goes to the front of the list and becomes current. So b, created last, is the
// head, with a after it.
TEST_F(ContextTest, ContextsHangInOneListNewestFirst) {
    D3DContext* a = NewContext();
    D3DContext* b = NewContext();
    EXPECT_EQ(sdd::ContextListHead.get(sd), Handle(b));
    EXPECT_EQ(sdd::CurrentContext.get(sd), Handle(b));
    EXPECT_EQ(b->previous, nullptr);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(a->previous, b);
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(icd()->context_count, 2u);

    // Destroying the newer one: the head moves on, and Direct3D counts as inactive although a
    // context remains.
    EXPECT_EQ(DestroyContext(Handle(b)), D3D_OK);
    EXPECT_EQ(sdd::ContextListHead.get(sd), Handle(a));
    EXPECT_EQ(a->previous, nullptr);
    EXPECT_EQ(icd()->context_count, 1u);
    EXPECT_FALSE(sdd::HardwareFlags.get(sd) & hwflag::Direct3DActive);

    // An unknown or stale handle is refused and changes nothing.
    EXPECT_EQ(DestroyContext(Handle(b)), D3DHAL_CONTEXT_BAD);
    EXPECT_EQ(DestroyContext(0), D3DHAL_CONTEXT_BAD);
    EXPECT_EQ(DestroyContext(0x1234), D3DHAL_CONTEXT_BAD);
    EXPECT_EQ(icd()->context_count, 1u);
    EXPECT_EQ(DestroyContext(Handle(a)), D3D_OK);
    // The head is 0 once the last context is gone.
    EXPECT_EQ(sdd::ContextListHead.get(sd), 0u);
}

// A system-memory target, a system-memory depth buffer, or no target must each fail before
// anything changes. The all-ones AppCompatFlags and the recorded hardware flags show that creation
// never reached its rule or flag steps.
TEST_F(ContextTest, SystemMemorySurfacesLeaveNothingBehind) {
    DDRAWI_DDRAWSURFACE_LCL* sys_target = Surface(DDSCAPS_SYSTEMMEMORY | DDSCAPS_3DDEVICE, 64, 64, 0x680000);
    DDRAWI_DDRAWSURFACE_LCL* sys_depth = Surface(DDSCAPS_SYSTEMMEMORY | DDSCAPS_ZBUFFER, 64, 64, 0x690000, &px3::Z16);
    sdd::AppCompatFlags.put(sd, 0xFFFFFFFF);
    const std::uint32_t hw = sdd::HardwareFlags.get(sd);
    const auto heaps_before = fault::outstanding();
    struct Case {
        DDRAWI_DDRAWSURFACE_LCL* t;
        DDRAWI_DDRAWSURFACE_LCL* z;
    } cases[] = {{sys_target, nullptr}, {target, sys_depth}, {nullptr, depth}};
    for (const Case& k : cases) {
        // The value 0xAAAA shows that a failed create writes 0 to the handle rather than leaving
        // it as it was.
        DWORD h = 0xAAAA;
        EXPECT_EQ(Create(&h, k.t, k.z), DDERR_CURRENTLYNOTAVAIL);
        EXPECT_EQ(h, 0u);
    }
    EXPECT_EQ(sdd::ContextListHead.get(sd), 0u);
    EXPECT_EQ(icd()->context_count, 0u);
    EXPECT_EQ(sdd::AppCompatFlags.get(sd), 0xFFFFFFFFu);
    EXPECT_EQ(sdd::HardwareFlags.get(sd), hw);
    // An empty difference means no heap block outlives the failed calls.
    EXPECT_EQ(fault::outstanding_difference(heaps_before, fault::outstanding()), "");
}

// The body runs under RunFaultLoop with failures injected into creation's calls. A failed
// HeapAlloc must answer D3DHAL_OUTOFCONTEXTS with handle 0 and no count change. Any other failed
// call is absorbed and creation still succeeds.
TEST_F(ContextTest, EveryFailedCallOfCreationIsAnsweredAndLeavesNothing) {
    std::vector<std::string> failed = RunFaultLoop([] {},
                                                   [this] {
                                                       DWORD h = 0;
                                                       const HRESULT r = Create(&h, target, depth);
                                                       const fault::FailedCall* f = InjectedFault();
                                                       if (f && f->call == "HeapAlloc") {
                                                           EXPECT_EQ(r, D3DHAL_OUTOFCONTEXTS);
                                                           EXPECT_EQ(h, 0u);
                                                           EXPECT_EQ(icd()->context_count, 0u);
                                                           return;
                                                       }
                                                       EXPECT_EQ(r, D3D_OK);
                                                       // A successful context is destroyed at once, so the
                                                       // next round starts with none.
                                                       EXPECT_EQ(DestroyContext(h), D3D_OK);
                                                   });
    // A non-empty list shows at least one call was actually failed.
    EXPECT_FALSE(failed.empty());
}

// The APHAVOC entry sets VO. Destroying the context clears VO and AppCompatFlags2, and leaves
// 0xED6B7C03 of an all-ones AppCompatFlags, so destruction clears a fixed set of bits.
TEST_F(ContextTest, DestructionTakesBackTheRulesBits) {
    win32::process_set(0x1000, "C:\\APHAVOC.EXE");
    D3DContext* c = NewContext();
    EXPECT_TRUE(sdd::DriverOptions.get(sd) & opt::VO);
    sdd::AppCompatFlags.put(sd, 0xFFFFFFFF);
    sdd::HardwareFlags.set_bits(sd, hwflag::ClearedByContextDestroy | hwflag::RunAheadLimiter);
    DestroyContext(Handle(c));
    EXPECT_FALSE(sdd::DriverOptions.get(sd) & opt::VO);
    EXPECT_EQ(sdd::AppCompatFlags.get(sd), 0xED6B7C03u);
    EXPECT_EQ(sdd::AppCompatFlags2.get(sd), 0u);
    EXPECT_EQ(sdd::HardwareFlags.get(sd) & (hwflag::ClearedByContextDestroy | hwflag::RunAheadLimiter), 0u);

    win32::process_set(0x1000, "C:\\TOMB3.EXE");
    c = NewContext();
    DestroyContext(Handle(c));
    // VO stays set after destroying a TOMB3 context, unlike the APHAVOC case above.
    EXPECT_TRUE(sdd::DriverOptions.get(sd) & opt::VO);
}

TEST_F(ContextTest, DestructionWritesAnOwedFlipSync) {
    D3DContext* c = NewContext();
    sdd::HardwareFlags.set_bits(sd, hwflag::FlipSyncOwed);
    // The command log is cleared first, so the only port word seen comes from destruction.
    chip::clear_commands();
    DestroyContext(Handle(c));
    EXPECT_FALSE(sdd::HardwareFlags.get(sd) & hwflag::FlipSyncOwed);
    // The owed flip sync is written as the single port word 0xA0000000, and its flag is cleared.
    EXPECT_EQ(PortValues(), std::vector<std::uint32_t>{0xA0000000});
}

// Destroying b releases the oversampled buffer. The remaining context a must then resend its
// target and anti-alias state.
TEST_F(ContextTest, ReleasingTheOversampledBufferMarksTheOtherContexts) {
    D3DContext* a = NewContext();
    D3DContext* b = NewContext();
    const FLATPTR block = DDHAL32_VidMemAlloc(dd, 0, 2048, 2);
    ASSERT_NE(block, 0u);
    sdd::AntiAliasActive.put(sd, 1);
    // The buffer start is the block rounded up to 2048 bytes; for example, 0x1801 gives 0x2000.
    sdd::AntiAliasBuffer.put(sd, (block + 2047) & ~2047u);
    sdd::AntiAliasAllocation.put(sd, block);
    sdd::AntiAliasHeap.put(sd, 0);
    // a's marks are cleared, so only what the destroy sets is seen.
    ClearMarks(a);
    DestroyContext(Handle(b));
    ASSERT_EQ(ddraw::freed_blocks().size(), 1u);
    // The unrounded allocation is what gets freed, not the aligned buffer.
    EXPECT_EQ(ddraw::freed_blocks()[0].memory, block);
    EXPECT_EQ(a->DirtyBits, dirty::Target | dirty::AntiAlias);
    for (std::uint32_t v : {sdd::AntiAliasActive.get(sd), sdd::AntiAliasBuffer.get(sd), sdd::AntiAliasAllocation.get(sd),
                            sdd::AntiAliasHeap.get(sd)})
        EXPECT_EQ(v, 0u);
}

// ContextDestroyAll removes only the pid 1 contexts, the newest and the oldest, leaving b alone
// and unlinked at the head.
TEST_F(ContextTest, DestroyAllTakesExactlyTheProcessContexts) {
    D3DContext* a1 = NewContext(true, 1);
    D3DContext* b = NewContext(true, 2);
    D3DContext* a2 = NewContext(true, 1);
    (void)a1;
    (void)a2;
    // ddrval starts as E_INVALIDARG, so D3D_OK shows the call wrote it.
    D3DHAL_CONTEXTDESTROYALLDATA data{1, E_INVALIDARG};
    EXPECT_EQ(ContextDestroyAll(&data), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(data.ddrval, D3D_OK);
    EXPECT_EQ(sdd::ContextListHead.get(sd), Handle(b));
    EXPECT_EQ(b->next, nullptr);
    EXPECT_EQ(b->previous, nullptr);
    EXPECT_EQ(icd()->context_count, 1u);
}

TEST_F(ContextTest, DestructionFreesTheTexturesWithTheirSlots) {
    DDRAWI_DDRAWSURFACE_LCL* pal_surface = NewTextureSurface(64, 64, &px::Pal8);
    pal_surface->lpDDPalette = ddraw::new_palette(DDRAWIPAL_256, std::vector<PALETTEENTRY>(256));
    DDRAWI_DDRAWSURFACE_LCL* plain_surface = NewTextureSurface(32, 32, &px::Rgb565);
    // The snapshot is taken after the surfaces exist, so only allocations by the context, its
    // textures and their slots are counted.
    const auto before = fault::outstanding();
    D3DContext* c = NewContext();
    HalTexture* t = TextureFor(c, pal_surface);
    TextureFor(c, plain_surface);
    Bind(c, 0, t);
    Validate(c);
    // Binding and validating gives the palettized texture its slot tags, which destruction must
    // free too.
    ASSERT_NE(t->slot_tags, nullptr);
    // A non-empty difference proves the context allocated something for destruction to free.
    EXPECT_NE(fault::outstanding_difference(before, fault::outstanding()), "");
    DestroyContext(Handle(c));
    EXPECT_EQ(fault::outstanding_difference(before, fault::outstanding()), "");
}

// Bad handles are refused first. The surfaces are then checked before the context changes, so each
// failure leaves target, depth and marks as they were.
TEST_F(ContextTest, SetRenderTargetChecksBothSurfacesFirst) {
    D3DContext* c = NewContext();
    DDRAWI_DDRAWSURFACE_LCL* other = Surface(DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY, 320, 240, 0x500000);
    DDRAWI_DDRAWSURFACE_LCL* sys_target = Surface(DDSCAPS_SYSTEMMEMORY | DDSCAPS_3DDEVICE, 64, 64, 0x680000);
    DDRAWI_DDRAWSURFACE_LCL* sys_depth = Surface(DDSCAPS_SYSTEMMEMORY | DDSCAPS_ZBUFFER, 64, 64, 0x690000, &px3::Z16);
    auto set = [&](DWORD handle, DDRAWI_DDRAWSURFACE_LCL* t, DDRAWI_DDRAWSURFACE_LCL* z) {
        D3DHAL_SETRENDERTARGETDATA data{handle, Int(t), Int(z), D3D_OK};
        EXPECT_EQ(SetRenderTarget(&data), DDHAL_DRIVER_HANDLED);
        return data.ddrval;
    };
    EXPECT_EQ(set(0, other, nullptr), D3DHAL_CONTEXT_BAD);
    EXPECT_EQ(set(0x4444, other, nullptr), D3DHAL_CONTEXT_BAD);
    ClearMarks(c);
    EXPECT_EQ(set(Handle(c), sys_target, depth), DDERR_CURRENTLYNOTAVAIL);
    EXPECT_EQ(set(Handle(c), other, sys_depth), DDERR_CURRENTLYNOTAVAIL);
    EXPECT_EQ(set(Handle(c), nullptr, depth), DDERR_CURRENTLYNOTAVAIL);
    EXPECT_EQ(c->render_target, target);
    EXPECT_EQ(c->depth_buffer, depth);
    EXPECT_EQ(c->DirtyBits, 0u);

    // The Z flags are cleared to show that a successful set with a depth buffer turns them back
    // on.
    c->RenderFlags &= ~(rflag::ZBuffer | rflag::ZWrite);
    EXPECT_EQ(set(Handle(c), other, depth), D3D_OK);
    EXPECT_EQ(c->render_target, other);
    EXPECT_EQ(c->RenderFlags & 0x30, 0x30u);
    EXPECT_EQ(c->DirtyBits, 0x909u);  // target, depth buffer, depth control and stencil
}

// Validation follows the depth buffer, not RenderFlags. With a depth buffer, bit 5 of register
// 0x32 and bit 27 of register 0x1E are set. After a target is set without depth, both are clear
// while RenderFlags still holds 0x30.
TEST_F(ContextTest, WithoutDepthBufferValidationTurnsDepthTestAndWriteOff) {
    D3DContext* c = NewContext();
    Validate(c);
    EXPECT_TRUE(chip::engine_reg(0x32) & (1u << 5));
    EXPECT_TRUE(chip::engine_reg(0x1E) & (1u << 27));
    // ddrval starts as E_INVALIDARG, so D3D_OK proves SetRenderTarget wrote it.
    D3DHAL_SETRENDERTARGETDATA data{Handle(c), Int(target), nullptr, E_INVALIDARG};
    SetRenderTarget(&data);
    ASSERT_EQ(data.ddrval, D3D_OK);
    EXPECT_EQ(c->depth_buffer, nullptr);
    EXPECT_EQ(c->RenderFlags & 0x30, 0x30u);  // the flags stay; validation ignores them
    Validate(c);
    EXPECT_FALSE(chip::engine_reg(0x32) & (1u << 5));
    EXPECT_FALSE(chip::engine_reg(0x1E) & (1u << 27));
}

}  // namespace
