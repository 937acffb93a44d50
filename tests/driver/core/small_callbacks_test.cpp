/*
 * Covers two groups of DirectDraw HAL callbacks that decline the work. The AddAttached fixture
 * builds a parent and child mip-level pair over one word vector, and each case changes one
 * property before calling AddAttachedSurface. The callback must answer not-handled with DD_OK,
 * leave the parent's trailing memory and the child's address untouched, and free no block. The
 * palette test holds all four palette callbacks to the same answer.
 */
#include <cstring>
#include <vector>

#include "driver/core/core_callbacks.h"
#include "tests/driver/core/driver_fixture.h"

namespace {

// SetUp points lcl.lpGbl at the same Level's gbl, so a copied Level would still point at the
// original's gbl.
struct Level {
    DDRAWI_DDRAWSURFACE_GBL gbl{};
    DDRAWI_DDRAWSURFACE_LCL lcl{};
};

class AddAttached : public DriverFixture {
protected:
    // The parent's pixels start at word 0 and the child's at word 2048.
    std::vector<std::uint32_t> memory = std::vector<std::uint32_t>(4096);
    Level parent, child;
    DDHAL_ADDATTACHEDSURFACEDATA data{};

    FLATPTR at(std::size_t word) { return static_cast<FLATPTR>(reinterpret_cast<std::uintptr_t>(&memory[word])); }
    void SetUp() override {
        DriverFixture::SetUp();
        parent.lcl.lpGbl = &parent.gbl;
        child.lcl.lpGbl = &child.gbl;
        parent.lcl.ddsCaps.dwCaps = child.lcl.ddsCaps.dwCaps = DDSCAPS_MIPMAP | DDSCAPS_TEXTURE;
        parent.gbl = {};
        parent.gbl.wWidth = 32;
        parent.gbl.wHeight = 32;
        parent.gbl.lPitch = 64;
        parent.gbl.fpVidMem = at(0);
        child.gbl.wWidth = 16;
        child.gbl.wHeight = 16;
        child.gbl.lPitch = 32;
        child.gbl.fpVidMem = at(2048);
        child.gbl.lpVidMemHeap = 0;
        // A 16×16 level with a 32-byte pitch spans 512 bytes, or 128 words, so only the child's
        // pixels are marked.
        for (std::size_t i = 0; i < 128; ++i) memory[2048 + i] = 0xA0000000u + static_cast<std::uint32_t>(i);
        data.lpDDSurface = &parent.lcl;
        data.lpSurfAttached = &child.lcl;
        // Starting from -1 shows that the callback itself set DD_OK.
        data.ddRVal = -1;
    }
};

}  // namespace

// Only a level whose block the driver placed moves (the moves themselves: TextureCreation); these
// surfaces have no driver record, so none of them is written behind its parent or freed.
TEST_F(AddAttached, OtherAttachmentsOnlyAnswerOk) {
    const struct {
        const char* what;
        void (*change)(Level& parent, Level& child);
    } cases[] = {
        {"levels the driver did not place", [](Level&, Level&) {}},
        {"not a mip level", [](Level&, Level& c) { c.lcl.ddsCaps.dwCaps = DDSCAPS_TEXTURE; }},
        {"smaller parent", [](Level& p, Level&) { p.gbl.wWidth = 8; }},
        {"system-memory level", [](Level&, Level& c) { c.lcl.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY; }},
        {"system-memory parent", [](Level& p, Level&) { p.lcl.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY; }},
    };
    for (const auto& c : cases) {
        // SetUp is rerun for each case so that changes do not build up from case to case; it also
        // reruns DriverFixture::SetUp.
        SetUp();
        c.change(parent, child);
        EXPECT_EQ(AddAttachedSurface(&data), DDHAL_DRIVER_NOTHANDLED) << c.what;
        EXPECT_EQ(data.ddRVal, DD_OK) << c.what;
        // Word 512 is byte 2048, the end of the parent's 32 rows of 64 bytes, where a level
        // written behind its parent would begin.
        EXPECT_EQ(memory[512], 0u) << c.what;
        EXPECT_EQ(child.gbl.fpVidMem, at(2048)) << c.what;
        EXPECT_TRUE(ddraw::freed_blocks().empty()) << c.what;
    }
}

TEST_F(DriverFixture, PaletteCallbacksLeaveTheWorkToTheRuntime) {
    DDHAL_CREATEPALETTEDATA c{};
    DDHAL_SETPALETTEDATA s{};
    DDHAL_DESTROYPALETTEDATA d{};
    DDHAL_SETENTRIESDATA e{};
    c.ddRVal = s.ddRVal = d.ddRVal = e.ddRVal = -1;
    EXPECT_EQ(CreatePalette(&c), DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(SetPalette(&s), DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(DestroyPalette(&d), DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(SetEntries(&e), DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(c.ddRVal | s.ddRVal | d.ddRVal | e.ddRVal, DD_OK);
}
