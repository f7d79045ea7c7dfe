// The per-texture hook: called for each pattern id of a texture section whose
// texture was found in the texture list, and by the QIV loader for each
// texture table entry that is not -1. It does nothing in any tool; the flag
// is the texture flag passed to the read or the load (0 in every tool).
#pragma once
#include <cstdint>

void TextureHook(int32_t textureNumber, int32_t textureFlag);

// A probe for tests that count the hook's calls; null in every tool.
extern void (*TextureHookProbe)(int32_t textureNumber, int32_t textureFlag);
