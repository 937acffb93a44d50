// The texture manager's steps that the context calls.
#pragma once

// Null on success, else a message text for the user.
const char* InitTextureManager();
void ShutdownTextureManager();
void EvictAllTextures();       // on focus loss
void FreeTexturePalettes();    // on focus loss
void CreateTexturePalettes();  // on focus return
void AgeTexturesAtSwap();
// Every texture object's defaults, at context creation.
void ResetTextureObjectDefaults();
