// The color registrar: keeps the color list complete for the converter. It
// reads the existing list, scans one QIM file or every QIM file of the
// current folder for the colors the converter will look up (vertex colors,
// vertex color patches, polygon colors), adds the new ones in the order met
// and writes the whole list anew.
//
// Its QIM reader is a reduced copy of the converter's: the same grammar and
// section finder, the same header, vertex and bead list structure, consuming
// the same tokens, but keeping nothing except colors. Within one file the
// colors are registered in this order: the patch file's, the vertex
// section's, then the polygon colors depth first in reading order (a bead's
// subfaces, its own polygon color, its child list, its following siblings).
#pragma once
#include <cstdint>

#include "qim/bead_guards.h"
#include "qim/find_section.h"
#include "qim/qim_text.h"

struct Bead;

// One record of a vertex color patch file; the four components as read.
struct PatchRecord {
    int32_t id;
    char name[QimTokenSize];   // upper-cased
    float red, green, blue, alpha;
};

// Bits of ColorScanState::beadError.
enum : int32_t {
    BeadSectionMissing = 0x1,   // a section that the bead tree names is missing
    BeadTreeRefused = 0x2,      // the tree is refused: every list ends at once (qim/bead_guards.h)
    BeadNotPolygon = 0x4,       // a subface list holds a bead that is not a polygon (qim/bead_guards.h)
};

// What the scan of one QIM file keeps; cleared before each file and freed
// after it.
struct ColorScanState {
    int32_t vertexSection;     // stream positions; -1 when absent
    int32_t beadSection;
    int32_t beadError;
    PatchRecord* patches;      // std::free
    int32_t patchCount;
    Bead* beads;               // the file's bead node tree
    int64_t tokensRead;        // reads of the bead tree so far
    int64_t tokenLimit;        // BeadTokenLimit of the file's size
};

extern ColorScanState ColorScan;
extern QimStream ColorQimText;   // the QIM file being scanned

// The tool: 0 when the list was written; 1 for missing arguments, a name
// longer than 79 characters, an old list that cannot be read whole, or a
// list that cannot be written (the old list then stays as it was).
int ColorRegistrarMain(int argc, char** argv);

// Scans one QIM file into RegisteredColors: opened by fileName, which must
// be a regular file (anything else is skipped without a message, like a file
// that does not open). Prints the stage's message when the file cannot be
// read whole; the colors registered before that stay. 0 when read whole.
int32_t RegisterQimColors(const char* fileName);

// The reduced section readers, on ColorQimText and ColorScan.
// 0 when the header ended at ZZZZ or, as in the converter, at its Dyna
// entry; 1 without a HeaderBead section or when reading stopped; else the
// result of ReadPatchColors.
int32_t ReadHeaderColors();
// 0 read; 1 after "Can not open Vertex Color Patch file!\n", "Can not
// allocate memory for Vertex Color Patch!\n" or a message that the file
// cannot be read whole (it ends before its -1, or holds a name longer than
// 255 characters); nothing is registered from a file that is refused.
int32_t ReadPatchColors(const char* fileName);
// 0 read; -1 without a vertex section; -2 when reading stopped.
int32_t ReadVertexColors();
// The bead list at the stream position: the node of its first entry, or
// null. Sets ColorScan.beadError as described at its bits. Its reads, and
// only they, are charged to ColorScan.tokenLimit, one for each read the
// converter's bead reader makes on the same tree.
Bead* ReadBeadColors();

// Frees a bead node tree (child lists and sibling chains), without recursion.
void FreeBeadNodes(Bead* bead);
