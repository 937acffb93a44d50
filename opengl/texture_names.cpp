// Texture names and the handles behind them, the two texture units' bindings, and the entry points
// that hand out, bind and delete names.
#include <cstdlib>

#include "opengl/context.h"
#include "opengl/device.h"
#include "opengl/gl_entry_points.h"
#include "opengl/log.h"
#include "opengl/texture_manager.h"
#include "opengl/vertex_batch.h"

namespace {

constexpr int kNameChains = 256;
TextureNameNode* g_name_chains[kNameChains];
bool g_handle_in_use[kTextureHandles];
int g_free_cursor = 0;
// Names handed out by glGenTextures; not reset by a new context.
GLuint g_next_name = 0x5432;

TextureNameNode*& Chain(GLuint name) { return g_name_chains[name & (kNameChains - 1)]; }

[[noreturn]] void OutOfHandles() {
    LogPrintf("RUN OUT OF TEXTURE HANDLES");
    CloseDevice();
    MessageBoxA(g_context.window, "Run out of texture handles!", "Hollin error", MB_ICONHAND);
    ExitProcess(1);
}

// Unlinks and frees a name's node and clears its handle's in-use flag.
void FreeName(GLuint name) {
    for (TextureNameNode** link = &Chain(name); *link; link = &(*link)->next) {
        TextureNameNode* node = *link;
        if (node->name != name) continue;
        g_handle_in_use[node->handle] = false;
        *link = node->next;
        std::free(node);
        return;
    }
}

}  // namespace

bool HandleInUse(int handle) { return handle >= 0 && handle < kTextureHandles && g_handle_in_use[handle]; }

int FindTextureHandle(GLuint name) {
    for (const TextureNameNode* node = Chain(name); node; node = node->next)
        if (node->name == name) return node->handle;
    return -1;
}

int TextureNameToHandle(GLuint name) {
    const int known = FindTextureHandle(name);
    if (known >= 0) return known;
    for (int tries = 0; tries < kTextureHandles; ++tries) {
        const int slot = g_free_cursor;
        g_free_cursor = (g_free_cursor + 1) % kTextureHandles;
        if (g_handle_in_use[slot]) continue;
        auto* node = static_cast<TextureNameNode*>(SafeMalloc(sizeof(TextureNameNode)));
        node->name = name;
        node->handle = slot;
        node->next = Chain(name);
        Chain(name) = node;
        g_handle_in_use[slot] = true;
        ResetTextureRecord(slot);
        ApplyTextureObjectDefaults(slot);
        return slot;
    }
    return -1;
}

int CurrentTexture() { return g_batch.unit_texture[g_batch.active_unit]; }

void BindUnitHandle(int unit, int handle) {
    const int old = g_batch.unit_texture[unit];
    g_batch.unit_texture[unit] = handle;
    if (old >= 0 && g_batch.unit_texture[1 - unit] != old) MarkTextureUnused(old);
    if (handle >= 0) MarkTextureInUse(handle);
    g_batch.texture_state_valid = false;
}

// Every handle's defaults; no texture is current on either unit until a name is bound (name 0
// takes a handle then, as any other name).
void ResetTextureObjectDefaults() {
    for (int handle = 0; handle < kTextureHandles; ++handle) ApplyTextureObjectDefaults(handle);
    g_batch.active_unit = 0;
    for (int unit = 0; unit < 2; ++unit) BindUnitHandle(unit, -1);
}

void glGenTextures(GLsizei n, GLuint* textures) {
    if (!textures) return;
    for (GLsizei i = 0; i < n; ++i) textures[i] = g_next_name++;
}

void glBindTexture(GLenum, GLuint texture) {
    if (!GlovanActive()) return;
    const int handle = TextureNameToHandle(texture);
    if (handle < 0) OutOfHandles();
    BindUnitHandle(g_batch.active_unit, handle);
    ApplyEnvironmentRule(handle);
}

void glDeleteTextures(GLsizei n, const GLuint* textures) {
    if (!GlovanActive() || !textures) return;
    for (GLsizei i = 0; i < n; ++i) {
        const int handle = FindTextureHandle(textures[i]);
        if (handle < 0) continue;
        // Units the texture was bound to go back to name 0's texture, or to none when name 0
        // was never bound or is the name deleted.
        const int zero = FindTextureHandle(0);
        const int fallback = zero == handle ? -1 : zero;
        for (int unit = 0; unit < 2; ++unit)
            if (g_batch.unit_texture[unit] == handle) BindUnitHandle(unit, fallback);
        DeleteTexture(handle);
        FreeName(textures[i]);
    }
}

// Names and handles belong to the library, not to a context; a reset (tests) lets them go.
void ResetTextureNames() {
    for (TextureNameNode*& chain : g_name_chains) {
        while (chain) {
            TextureNameNode* next = chain->next;
            std::free(chain);
            chain = next;
        }
    }
    for (bool& used : g_handle_in_use) used = false;
    g_free_cursor = 0;
    g_next_name = 0x5432;
    g_batch.active_unit = 0;
}
