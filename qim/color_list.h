// Colors of the system's objects: the packed color value, the color list file
// (a 32-bit count, then the packed colors; a color's number is its position)
// and the registry in which the color registrar keeps the colors unique in
// the order of their first registration.
//
// The converter and the color registrar both pack colors here, so that every
// color the registrar lists is found by the converter's lookup.
#pragma once
#include <cstdint>
#include <vector>

class HandleFile;

// Red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
using PackedColor = uint32_t;

// From the float components of a vertex color or a patch record: each one as
// trunc(c x 255) of the exact product, combined by OR at bits 0, 8, 16 and 24
// without masking, so a component above 1.0 spills into the next byte up and
// a negative one sets every bit above its own byte. A product outside the
// int32 range (or NaN) gives 0x80000000, as the x86 conversion does.
PackedColor PackFloatColor(float red, float green, float blue, float alpha);

// From the integer components of a polygon color: each taken modulo 256.
PackedColor PackIntColor(int32_t red, int32_t green, int32_t blue, int32_t alpha);

// Results of ReadColorList.
enum : int32_t {
    ColorListRead = 0,
    ColorListMissing = 1,    // the file does not open or could not be read; nothing printed
    ColorListRefused = 2,    // no count, a negative count, or fewer colors than the count; message printed
};

// Reads a color list file into colors (numbered by position). Bytes after the
// last counted color are ignored.
int32_t ReadColorList(const char* fileName, std::vector<PackedColor>& colors);

// The registry: a binary search tree ordered by color as an unsigned number
// (smaller colors to the left), and the registration list in first
// registration order. Process-wide; one registrar run at a time.
//
// The tree is kept height-balanced (AVL): an old list holds its colors in
// whatever order they were first met, often ascending, and a plain tree
// would then be one chain walked whole for every color.
struct ColorTreeNode {
    uint32_t color;
    ColorTreeNode* left;
    ColorTreeNode* right;
    int32_t height;    // nodes on the longest path down from here, this one included
};

struct ColorListNode {
    uint32_t color;
    ColorListNode* next;
};

struct ColorRegistry {
    ColorTreeNode* tree;
    ColorListNode* head;
    ColorListNode* tail;
    int32_t count;
};

extern ColorRegistry RegisteredColors;

// 1 when the color is held already, 2 when it was added, 0 when memory ran
// out (after "Can not allocate color table memory!\n" or "Can not allocate
// color list memory!\n"; nothing registered).
int32_t RegisterColor(uint32_t color);

// Frees every node; the registry is empty afterwards.
void EmptyColorRegistry();

// Writes the count and the colors of the registration list, head to tail, to
// the write handle of out, and empties the registry. 0 when every byte was
// written, 1 when a write failed.
int32_t WriteColorRegistry(HandleFile& out);
