// The in-place texture tilers (block and texel positions in the 2048-byte tiles, the sizes they
// refuse) and the vertex-buffer callbacks (the AGP pair, failures, destruction).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/d3d/legacy_draw.h"
#include "platform/ddraw/dp2_control.h"
#include "platform/fault/control.h"
#include "tests/driver/d3d/d3d_fixture.h"

namespace {

class TilerTest : public D3DFixture {
protected:
    void SetUp() override {
        D3DFixture::SetUp();
        Begin();
    }
};

// A DXT1 texture whose 8-byte block (r, j) holds the u32 pair (r, j).
std::vector<std::uint32_t> Blocks(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint32_t> t;
    for (std::uint32_t r = 0; r < h / 4; ++r)
        for (std::uint32_t j = 0; j < w / 4; ++j) t.insert(t.end(), {r, j});
    return t;
}

TEST_F(TilerTest, Dxt1BlocksInterleaveInPairsInsideTheirTile) {
    std::vector<std::uint32_t> t = Blocks(128, 64);
    ASSERT_EQ(TileDxt1Texture(t.data(), 128, 64), 1u);
    struct Case {
        std::uint32_t r, j, byte;  // block (r, j) lands at this byte
    };
    // Tile (r / 16, j / 16), tiles across first; inside: (r'/2) x 256 + j' x 16 + (r' mod 2) x 8.
    for (const Case& k : {Case{0, 0, 0}, Case{1, 0, 8}, Case{0, 1, 16}, Case{2, 0, 256}, Case{3, 15, 256 + 240 + 8},
                          Case{15, 15, 7 * 256 + 240 + 8}, Case{0, 16, 2048}, Case{5, 17, 2048 + 2 * 256 + 16 + 8}}) {
        SCOPED_TRACE(testing::Message() << k.r << "," << k.j);
        EXPECT_EQ(t[k.byte / 4], k.r);
        EXPECT_EQ(t[k.byte / 4 + 1], k.j);
    }
}

TEST_F(TilerTest, TexelsInTilesOfEachDepth) {
    struct Case {
        std::uint32_t bits, w, h;
        std::uint32_t x, y, byte;  // texel (x, y) lands at this byte
    };
    const Case cases[] = {
        {8, 128, 64, 0, 0, 0},        {8, 128, 64, 63, 0, 63},       {8, 128, 64, 64, 0, 2048},
        {8, 128, 64, 0, 1, 64},       {8, 128, 64, 0, 32, 4096},      {8, 128, 64, 65, 33, 6144 + 64 + 1},
        {16, 128, 32, 64, 0, 2048},   {16, 128, 32, 0, 16, 4096},     {16, 128, 32, 1, 1, 130},
        {32, 64, 32, 32, 0, 2048},    {32, 64, 32, 0, 16, 4096},      {32, 64, 32, 33, 17, 6144 + 128 + 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.bits << " bits, texel " << k.x << "," << k.y);
        const std::uint32_t bpt = k.bits / 8;
        std::vector<std::uint8_t> t(k.w * k.h * bpt, 0);
        std::memset(&t[(k.y * k.w + k.x) * bpt], 0xAB, bpt);
        ASSERT_EQ(TileTextureByDepth(t.data(), k.w, k.h, k.bits, false), 1u);
        for (std::uint32_t i = 0; i < bpt; ++i) EXPECT_EQ(t[k.byte + i], 0xAB);
    }
}

TEST_F(TilerTest, MipLevelsFollowTheirTexture) {
    // 64 x 16 at 16 bits: one tile; the 32 x 8 level and smaller keep their linear layout.
    std::vector<std::uint16_t> t(64 * 16 + 32 * 8 + 16 * 4 + 8 * 2 + 4 + 2 + 1, 0);
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<std::uint16_t>(i);
    const std::vector<std::uint16_t> before = t;
    ASSERT_EQ(TileTextureByDepth(t.data(), 64, 16, 16, true), 1u);
    EXPECT_EQ(t, before);
}

TEST_F(TilerTest, SizesTheTilersRefuse) {
    std::vector<std::uint8_t> t(256 * 256 * 4, 0);
    EXPECT_EQ(TileDxt1Texture(t.data(), 32, 64), 0u);
    EXPECT_EQ(TileDxt1Texture(t.data(), 96, 64), 0u);
    EXPECT_EQ(TileDxt1Texture(t.data(), 64, 64), 1u);
    EXPECT_EQ(TileTextureByDepth(t.data(), 64, 15, 16, false), 0u);
    EXPECT_EQ(TileTextureByDepth(t.data(), 64, 8, 16, false), 0u);
    EXPECT_EQ(TileTextureByDepth(t.data(), 16, 16, 32, false), 0u);
    EXPECT_EQ(TileTextureByDepth(t.data(), 64, 64, 24, false), 0u);
    EXPECT_EQ(TileTextureByDepth(t.data(), 64, 64, 4, false), 1u);
    fault::fail_call("HeapAlloc");
    EXPECT_EQ(TileTextureByDepth(t.data(), 64, 64, 8, false), 0u);
    // DXT1 textures whose scratch copy (width x height / 2 bytes) would not fit in 32 bits: sides
    // whose product is 2^33 and 2^34 (both 0 in 32 bits); the texels stay as they were.
    const std::vector<std::uint8_t> before = t;
    EXPECT_EQ(TileDxt1Texture(t.data(), 131072, 65536), 0u);
    EXPECT_EQ(TileDxt1Texture(t.data(), 65536, 262144), 0u);
    EXPECT_EQ(t, before);
}

class D3DBufferTest : public D3DFixture {
protected:
    void SetUp() override {
        D3DFixture::SetUp();
        Begin();
        SetOptions(opt::VB);
        sdd::ModePitch.put(sd, 1280);
    }
    DDRAWI_DDRAWSURFACE_LCL* vertices = nullptr;
    DWORD Create(DWORD caps2, HRESULT* result) {
        vertices = ddraw::buffer_surface(std::vector<std::uint8_t>(3000, 0));
        struct {
            DDSURFACEDESC desc;
            DWORD caps2;
        } d2{};
        d2.desc.dwSize = sizeof d2;
        d2.caps2 = caps2;
        DDRAWI_DDRAWSURFACE_LCL* list[1] = {vertices};
        DDHAL_CREATESURFACEDATA d{dd, &d2.desc, list, 1, 1, nullptr};
        const DWORD handled = CreateD3DBuffer(&d);
        *result = d.ddRVal;
        return handled;
    }
};

TEST_F(D3DBufferTest, CanCreateAsksTheFirstCapsWord) {
    for (DWORD caps : {0x0u, 0x20u, 0x40u, 0x1000u}) {
        DDSURFACEDESC desc{};
        desc.ddsCaps.dwCaps = caps;
        DDHAL_CANCREATESURFACEDATA d{dd, &desc, 0, 1, nullptr};
        EXPECT_EQ(CanCreateD3DBuffer(&d), (caps & 0x60) ? DDHAL_DRIVER_NOTHANDLED : DDHAL_DRIVER_HANDLED);
        EXPECT_EQ(d.ddRVal, DD_OK);
    }
    SetOptions(0, opt::VB);
    DDSURFACEDESC desc{};
    DDHAL_CANCREATESURFACEDATA d{dd, &desc, 0, 1, nullptr};
    EXPECT_EQ(CanCreateD3DBuffer(&d), DDHAL_DRIVER_NOTHANDLED);
}

TEST_F(D3DBufferTest, APairOfAgpBuffers) {
    HRESULT r = 1;
    ASSERT_EQ(Create(0, &r), DDHAL_DRIVER_HANDLED);
    ASSERT_EQ(r, DD_OK);
    const auto* rec = reinterpret_cast<const std::uint32_t*>(static_cast<std::uintptr_t>(vertices->lpGbl->dwReserved1));
    ASSERT_NE(rec, nullptr);
    // Two blocks of the pitch by (3000 + 32) / 1280 + 1 = 3 rows from the AGP heap (index 1).
    std::vector<ddraw::Block> agp_blocks;
    for (const ddraw::Block& b : ddraw::live_blocks())
        if (b.heap == 1) agp_blocks.push_back(b);
    ASSERT_EQ(agp_blocks.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(agp_blocks[i].bytes, 1280u * 3);
        const std::uint32_t a = rec[0 + i];
        EXPECT_TRUE(a == agp_blocks[0].memory || a == agp_blocks[1].memory);
        EXPECT_EQ(rec[2 + i], a & ~31u);
        EXPECT_EQ(rec[4 + i], (a - agp + kAgpDevice) | 3u);
        EXPECT_EQ(rec[6 + i], 0xFFFFFFFFu);
        EXPECT_EQ(rec[8 + i], 1u);
    }
    EXPECT_EQ(rec[10], 0u);
    EXPECT_EQ(vertices->lpGbl->fpVidMem, rec[2]);
    DDHAL_DESTROYSURFACEDATA d{dd, vertices, 1, nullptr};
    EXPECT_EQ(DestroyD3DBuffer(&d), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(d.ddRVal, DD_OK);
    EXPECT_TRUE(ddraw::live_blocks().empty());
    EXPECT_EQ(vertices->lpGbl->dwReserved1, 0u);
    EXPECT_EQ(DestroyD3DBuffer(&d), DDHAL_DRIVER_NOTHANDLED) << "no record any more";
}

TEST_F(D3DBufferTest, SecondCapsWordAndFailures) {
    HRESULT r = 1;
    EXPECT_EQ(Create(0x20, &r), DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(r, DD_OK);
    // The second buffer cannot be had: the first goes back, and so does the record.
    const std::size_t heap_blocks = win32::heap_block_count(D3DHeap);
    fault::fail_call("DDHAL32_VidMemAlloc", 1);
    EXPECT_EQ(Create(0, &r), DDHAL_DRIVER_HANDLED);
    EXPECT_EQ(r, DDERR_OUTOFVIDEOMEMORY);
    EXPECT_TRUE(ddraw::live_blocks().empty());
    EXPECT_EQ(win32::heap_block_count(D3DHeap), heap_blocks);
    EXPECT_EQ(vertices->lpGbl->dwReserved1, 0u);
    // Lock and Unlock leave the buffers to the runtime.
    DDHAL_LOCKDATA lock{};
    lock.ddRVal = 1;
    EXPECT_EQ(LockD3DBuffer(&lock), DDHAL_DRIVER_NOTHANDLED);
    EXPECT_EQ(lock.ddRVal, DD_OK);
    DDHAL_UNLOCKDATA unlock{};
    EXPECT_EQ(UnlockD3DBuffer(&unlock), DDHAL_DRIVER_NOTHANDLED);
}

}  // namespace
