#include "qim/color_list.h"

#include <cstdio>
#include <new>

#include "common/bytes.h"
#include "common/handle_file.h"
#include "qim/free_tree.h"

namespace {

// trunc(c x 255) as a 32-bit pattern. The product of a float and 255 is exact
// in double precision; one outside the int32 range has no int32 value, and
// the x86 conversion gives its "integer indefinite" 0x80000000 for it.
uint32_t FloatComponent(float c)
{
    double product = double(c) * 255.0;
    if (!(product > -2147483649.0 && product < 2147483648.0))
        return 0x80000000u;
    return uint32_t(int32_t(product));
}

} // namespace

PackedColor PackFloatColor(float red, float green, float blue, float alpha)
{
    return FloatComponent(red) | FloatComponent(green) << 8 | FloatComponent(blue) << 16 | FloatComponent(alpha) << 24;
}

PackedColor PackIntColor(int32_t red, int32_t green, int32_t blue, int32_t alpha)
{
    return (uint32_t(red) & 255) | (uint32_t(green) & 255) << 8 | (uint32_t(blue) & 255) << 16 |
           (uint32_t(alpha) & 255) << 24;
}

int32_t ReadColorList(const char* fileName, std::vector<PackedColor>& colors)
{
    colors.clear();
    HandleFile file;
    if (file.OpenRead(fileName) == 0)
        return ColorListMissing;
    int32_t count = file.ReadInt();
    if (file.ReadFailed())
        return ColorListMissing;
    if (file.ShortRead()) {
        std::printf("Color list %s is too short to hold its color count!\n", fileName);
        return ColorListRefused;
    }
    if (count < 0) {
        std::printf("Color list %s has a negative color count (%d)!\n", fileName, count);
        return ColorListRefused;
    }
    // Read in chunks, so that a count far beyond the file's length costs no
    // more memory than the file holds.
    uint8_t chunk[65536];
    while (int32_t(colors.size()) < count) {
        int32_t want = int32_t(sizeof chunk);
        if (int64_t(count - int32_t(colors.size())) * 4 < want)
            want = (count - int32_t(colors.size())) * 4;
        int32_t got = file.Read(chunk, want);
        for (int32_t i = 0; i + 4 <= got; i += 4)
            colors.push_back(GetLE32(chunk + i));
        if (got < want && file.ReadFailed()) {
            colors.clear();
            return ColorListMissing;
        }
        if (got < want) {
            std::printf("Color list %s is truncated: it holds %d of its %d colors!\n", fileName,
                        int32_t(colors.size()), count);
            colors.clear();
            return ColorListRefused;
        }
    }
    return ColorListRead;
}

// --- the registry ---------------------------------------------------------------

ColorRegistry RegisteredColors = {nullptr, nullptr, nullptr, 0};

namespace {

// More than the height of any AVL tree that fits in memory (about 1.44 x 32
// for 2^32 nodes).
constexpr int32_t kMaxColorTreeDepth = 64;

int32_t HeightOf(const ColorTreeNode* node)
{
    return node != nullptr ? node->height : 0;
}

void UpdateHeight(ColorTreeNode* node)
{
    int32_t left = HeightOf(node->left), right = HeightOf(node->right);
    node->height = 1 + (left > right ? left : right);
}

// A side of a node: its left or its right link.
using ColorTreeSide = ColorTreeNode* ColorTreeNode::*;

// Lifts node's child on side up above it: node takes the child's subtree on
// the other side, and becomes that child of the lifted one. Gives the new top.
ColorTreeNode* Rotate(ColorTreeNode* node, ColorTreeSide up, ColorTreeSide other)
{
    ColorTreeNode* top = node->*up;
    node->*up = top->*other;
    top->*other = node;
    UpdateHeight(node);
    UpdateHeight(top);
    return top;
}

// node's subtree on side tall is two taller than the other: one rotation
// evens it, two when the taller grandchild is the inner one.
ColorTreeNode* LiftTaller(ColorTreeNode* node, ColorTreeSide tall, ColorTreeSide other)
{
    ColorTreeNode* child = node->*tall;
    if (HeightOf(child->*tall) < HeightOf(child->*other))
        node->*tall = Rotate(child, other, tall);
    return Rotate(node, tall, other);
}

// The subtree at node with its height renewed and, when one side has grown
// two taller than the other, rotated back into balance; gives its new top.
ColorTreeNode* Rebalance(ColorTreeNode* node)
{
    UpdateHeight(node);
    int32_t balance = HeightOf(node->left) - HeightOf(node->right);
    if (balance > 1)
        return LiftTaller(node, &ColorTreeNode::left, &ColorTreeNode::right);
    if (balance < -1)
        return LiftTaller(node, &ColorTreeNode::right, &ColorTreeNode::left);
    return node;
}

} // namespace

int32_t RegisterColor(uint32_t color)
{
    // The links walked from the root, to rebalance on the way back up.
    ColorTreeNode** path[kMaxColorTreeDepth];
    int32_t depth = 0;
    ColorTreeNode** link = &RegisteredColors.tree;
    while (*link != nullptr) {
        if ((*link)->color == color)
            return 1;
        path[depth++] = link;
        link = (*link)->color > color ? &(*link)->left : &(*link)->right;
    }
    ColorTreeNode* node = new (std::nothrow) ColorTreeNode{color, nullptr, nullptr, 1};
    if (node == nullptr) {
        std::printf("Can not allocate color table memory!\n");
        return 0;
    }
    ColorListNode* item = new (std::nothrow) ColorListNode{color, nullptr};
    if (item == nullptr) {
        delete node;
        std::printf("Can not allocate color list memory!\n");
        return 0;
    }
    RegisteredColors.count++;
    if (RegisteredColors.tail == nullptr)
        RegisteredColors.head = item;
    else
        RegisteredColors.tail->next = item;
    RegisteredColors.tail = item;
    *link = node;
    while (depth > 0) {
        ColorTreeNode** up = path[--depth];
        *up = Rebalance(*up);
    }
    return 2;
}

namespace {

void FreeColorList()
{
    for (ColorListNode* item = RegisteredColors.head; item != nullptr;) {
        ColorListNode* next = item->next;
        delete item;
        item = next;
    }
    RegisteredColors.head = RegisteredColors.tail = nullptr;
}

// Without recursion, as every walk of the tree.
void FreeColorTree()
{
    FreeTreeByRotation<ColorTreeNode, &ColorTreeNode::left, &ColorTreeNode::right>(RegisteredColors.tree);
    RegisteredColors.tree = nullptr;
}

} // namespace

void EmptyColorRegistry()
{
    FreeColorList();
    FreeColorTree();
    RegisteredColors.count = 0;
}

int32_t WriteColorRegistry(HandleFile& out)
{
    // In chunks of 16384 colors: one write call per chunk, bounded memory.
    uint8_t chunk[65536];
    PutLE32(chunk, uint32_t(RegisteredColors.count));
    size_t fill = 4;
    bool ok = true;
    for (ColorListNode* item = RegisteredColors.head; item != nullptr && ok; item = item->next) {
        PutLE32(chunk + fill, item->color);
        fill += 4;
        if (fill == sizeof chunk) {
            ok = out.Write(chunk, int32_t(fill)) == int32_t(fill);
            fill = 0;
        }
    }
    if (ok && fill > 0)
        ok = out.Write(chunk, int32_t(fill)) == int32_t(fill);
    EmptyColorRegistry();
    return ok ? 0 : 1;
}
