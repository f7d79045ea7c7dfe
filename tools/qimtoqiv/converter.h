// The converter QIMtoQIV: one QIM file, with the color list and the texture
// list, into one QIV file.
#pragma once
#include <cstdint>

// The tool's entry: options, the texture and color lists, the read and the
// write. 0 when the QIV file was written, 1 after the usage text or a
// failure (its message printed).
int ConverterMain(int argc, char** argv);

// The sort order of the color table: ColorEntry colors as unsigned 32-bit
// numbers; -1, 0 or 1 as the platform's array sort wants it.
int32_t CompareColorEntries(const void* a, const void* b);
