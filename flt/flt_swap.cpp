/*
 * Converts record fields from big-endian to little-endian in place, driven by one layout per
 * opcode and revision range. A layout is either a table of runs with offsets from the record's
 * start or a list of widths walked from the byte that ListStart gives. SwapFltRecord looks the
 * layout up and hands it to SwapByTable or SwapByList; vertex lists are converted by a count taken
 * from their length. ConvertedRecordEnd measures the same layouts for the reader, so changing a
 * layout can also change how much is allocated. Nothing marks a record as converted, so a second
 * pass would undo the first.
 */
#include "flt/flt_record.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <utility>

#include "common/bytes.h"

namespace {

// --- layout descriptions ------------------------------------------------------------
//
// Old layouts (revision <= 1500) are SwapTables: {runs, then per run count,
// offset, size}. New layouts are SwapLists of field sizes closed by -1, walked
// from byte 12 for records with an 8-character ID at bytes 4-11 and from byte
// 4 for the others. The lists are written here as {count, size} groups, the
// way the format documents them, and expanded at compile time.

struct Group {
    // A size other than 2, 4 or 8 stands for bytes to pass over, such as {1, 32} in the header
    // groups.
    int32_t count;
    int32_t size;
};

// Fixes the array size in ExpandList, so it has to work at compile time. kVertexGroups gives 1 + 2
// + 3 + 2 = 8.
template <std::size_t N>
constexpr std::size_t ListEntries(const Group (&groups)[N])
{
    std::size_t n = 1;   // the closing -1
    for (const Group& g : groups)
        n += std::size_t(g.count);
    return n;
}

// The groups are a template parameter because a function parameter could not fix the size of the
// returned array. {2, 2}, {3, 8}, {2, 4} becomes 2, 2, 8, 8, 8, 4, 4, -1.
template <const auto& groups>
constexpr auto ExpandList()
{
    std::array<int32_t, ListEntries(groups)> list{};
    std::size_t i = 0;
    for (const Group& g : groups)
        for (int32_t k = 0; k < g.count; k++)
            list[i++] = g.size;
    list[i] = -1;
    return list;
}

// The material table holds 64 entries of 184 bytes from byte 4; the first
// 15 words of each are numeric.
constexpr auto MaterialTable()
{
    // One slot for the number of runs, then three per run: k = 1 fills slots 4 to 6 with {15, 188,
    // 4}. Only 60 of an entry's 184 bytes are in a run; the rest stay as read.
    std::array<int32_t, 1 + 64 * 3> table{};
    table[0] = 64;
    for (int32_t k = 0; k < 64; k++) {
        table[1 + 3 * k] = 15;
        table[2 + 3 * k] = 4 + 184 * k;
        table[3 + 3 * k] = 4;
    }
    return table;
}

// Old layouts.
constexpr int32_t kHeaderTable[] = {11, 2, 12, 4, 5, 52, 2, 15, 64, 4, 2, 124, 2, 1, 128, 4, 4, 132, 8,
                                    10, 164, 2, 1, 184, 4, 8, 188, 8, 2, 252, 2, 1, 256, 4};
// Four runs, the last ending at 28 + 4 = 32. Bytes 26 and 27 are in no run and stay as read; the
// list form has to name them, as {2, 1}, to reach byte 28.
constexpr int32_t kGroupTable[] = {4, 2, 12, 2, 1, 16, 4, 3, 20, 2, 1, 28, 4};
constexpr int32_t kObjectTable[] = {2, 1, 12, 4, 6, 16, 2};
constexpr int32_t kPolygonTable[] = {8, 1, 12, 4, 1, 16, 2, 2, 20, 2, 5, 26, 2,
                                     1, 36, 4, 1, 40, 2, 1, 44, 4, 2, 56, 4};
// The 45 fields end at 16 + 360 = 376. The new list adds a 4-byte field behind them and ends at
// 380, which matches the two expected sizes of this opcode.
constexpr int32_t kDofTable[] = {1, 45, 16, 8};
constexpr int32_t kColorTableTable[] = {1, 512, 132, 4};
constexpr int32_t kSeparatingPlaneTable[] = {1, 4, 16, 8};
constexpr int32_t kExternalReferenceTable[] = {1, 1, 208, 4};
constexpr int32_t kTextureReferenceTable[] = {1, 3, 204, 4};
constexpr auto kMaterialTable = MaterialTable();
constexpr int32_t kVertexPaletteTable[] = {1, 1, 4, 4};
constexpr int32_t kVertexTable[] = {3, 2, 4, 2, 3, 8, 8, 2, 32, 4};
constexpr int32_t kVertexNormalTable[] = {3, 2, 4, 2, 3, 8, 8, 4, 32, 4};
constexpr int32_t kVertexNormalUvTable[] = {3, 2, 4, 2, 3, 8, 8, 6, 32, 4};
constexpr int32_t kVertexUvTable[] = {3, 2, 4, 2, 3, 8, 8, 4, 32, 4};
constexpr int32_t kLodTable[] = {5, 1, 12, 4, 2, 16, 8, 2, 32, 2, 1, 36, 4, 4, 40, 8};
constexpr int32_t kBoundingBoxTable[] = {1, 6, 8, 8};
constexpr int32_t kTranslateTable[] = {2, 1, 4, 4, 6, 8, 8};
constexpr int32_t kRotateAboutPointTable[] = {3, 1, 4, 4, 3, 8, 8, 4, 32, 4};
constexpr int32_t kPutTable[] = {2, 1, 4, 4, 18, 8, 8};
constexpr int32_t kSwitchTable[] = {1, 4, 12, 4};
constexpr int32_t kBoundingSphereTable[] = {1, 1, 8, 8};

// New layouts, and the two lists that both revisions use.
constexpr Group kHeaderGroups[] = {{2, 4}, {1, 32}, {5, 2}, {2, 1}, {1, 4}, {1, 24}, {1, 4}, {1, 28}, {2, 2},
                                   {1, 4}, {4, 8}, {2, 2}, {1, 8}, {4, 2}, {1, 4}, {8, 8}, {8, 2}, {1, 4}};
constexpr Group kGroupGroups[] = {{2, 2}, {1, 4}, {3, 2}, {2, 1}, {1, 4}};
constexpr Group kObjectGroups[] = {{1, 4}, {6, 2}};
constexpr Group kPolygonGroups[] = {{1, 4}, {1, 2}, {2, 1}, {2, 2}, {2, 1}, {5, 2}, {1, 4},
                                    {1, 2}, {2, 1}, {1, 4}, {2, 1}, {3, 4}, {1, 2}, {3, 4}};
constexpr Group kDofGroups[] = {{1, 4}, {45, 8}, {1, 4}};
constexpr Group kColorTableGroups[] = {{1, 128}, {1025, 4}};
constexpr Group kMatrixGroups[] = {{16, 4}};
constexpr Group kSeparatingPlaneGroups[] = {{1, 4}, {4, 8}};
constexpr Group kExternalReferenceGroups[] = {{1, 200}, {2, 1}, {1, 4}, {1, 2}};
constexpr Group kTextureReferenceGroups[] = {{1, 200}, {3, 4}};
constexpr Group kVertexPaletteGroups[] = {{1, 4}};
constexpr Group kVertexGroups[] = {{2, 2}, {3, 8}, {2, 4}};
constexpr Group kVertexNormalGroups[] = {{2, 2}, {3, 8}, {5, 4}};
constexpr Group kVertexNormalUvGroups[] = {{2, 2}, {3, 8}, {7, 4}};
constexpr Group kVertexUvGroups[] = {{2, 2}, {3, 8}, {4, 4}};
constexpr Group kLodGroups[] = {{1, 4}, {2, 8}, {2, 2}, {1, 4}, {4, 8}};
constexpr Group kBoundingBoxGroups[] = {{1, 4}, {6, 8}};
constexpr Group kTranslateGroups[] = {{1, 4}, {6, 8}};
constexpr Group kRotateAboutPointGroups[] = {{1, 4}, {3, 8}, {4, 4}};
constexpr Group kPutGroups[] = {{1, 4}, {18, 8}};
constexpr Group kSwitchGroups[] = {{4, 4}};
constexpr Group kBoundingSphereGroups[] = {{1, 4}, {1, 8}};
constexpr Group kMaterialPaletteGroups[] = {{1, 4}, {1, 12}, {16, 4}};

constexpr auto kHeaderList = ExpandList<kHeaderGroups>();
constexpr auto kGroupList = ExpandList<kGroupGroups>();
constexpr auto kObjectList = ExpandList<kObjectGroups>();
constexpr auto kPolygonList = ExpandList<kPolygonGroups>();
constexpr auto kDofList = ExpandList<kDofGroups>();
constexpr auto kColorTableList = ExpandList<kColorTableGroups>();
constexpr auto kMatrixList = ExpandList<kMatrixGroups>();
constexpr auto kSeparatingPlaneList = ExpandList<kSeparatingPlaneGroups>();
constexpr auto kExternalReferenceList = ExpandList<kExternalReferenceGroups>();
constexpr auto kTextureReferenceList = ExpandList<kTextureReferenceGroups>();
constexpr auto kVertexPaletteList = ExpandList<kVertexPaletteGroups>();
constexpr auto kVertexList = ExpandList<kVertexGroups>();
constexpr auto kVertexNormalList = ExpandList<kVertexNormalGroups>();
constexpr auto kVertexNormalUvList = ExpandList<kVertexNormalUvGroups>();
constexpr auto kVertexUvList = ExpandList<kVertexUvGroups>();
constexpr auto kLodList = ExpandList<kLodGroups>();
constexpr auto kBoundingBoxList = ExpandList<kBoundingBoxGroups>();
constexpr auto kTranslateList = ExpandList<kTranslateGroups>();
constexpr auto kRotateAboutPointList = ExpandList<kRotateAboutPointGroups>();
constexpr auto kPutList = ExpandList<kPutGroups>();
constexpr auto kSwitchList = ExpandList<kSwitchGroups>();
constexpr auto kBoundingSphereList = ExpandList<kBoundingSphereGroups>();
constexpr auto kMaterialPaletteList = ExpandList<kMaterialPaletteGroups>();

// One layout: a SwapTable or a SwapList, never both.
struct Layout {
    const int32_t* table;
    const int32_t* list;
};

// Only the pointer is kept, so the array must outlive the layout; the constexpr arrays at
// namespace scope do.
constexpr Layout Table(const int32_t* t) { return {t, nullptr}; }
template <std::size_t N>
constexpr Layout Table(const std::array<int32_t, N>& t) { return {t.data(), nullptr}; }
template <std::size_t N>
constexpr Layout List(const std::array<int32_t, N>& l) { return {nullptr, l.data()}; }

// Both layouts are filled in every row; a record with one form for both revisions, such as the
// matrix, names it twice.
struct SwapDescription {
    int16_t opcode;
    Layout oldLayout;   // revision <= 1500
    Layout newLayout;   // revision > 1500
};

// One row per known record type, in the order the format numbers them.
constexpr SwapDescription kSwapDescriptions[] = {
    {1, Table(kHeaderTable), List(kHeaderList)},
    {2, Table(kGroupTable), List(kGroupList)},
    {4, Table(kObjectTable), List(kObjectList)},
    {5, Table(kPolygonTable), List(kPolygonList)},
    {14, Table(kDofTable), List(kDofList)},
    {32, Table(kColorTableTable), List(kColorTableList)},
    {49, List(kMatrixList), List(kMatrixList)},
    {55, Table(kSeparatingPlaneTable), List(kSeparatingPlaneList)},
    {63, Table(kExternalReferenceTable), List(kExternalReferenceList)},
    {64, Table(kTextureReferenceTable), List(kTextureReferenceList)},
    {66, Table(kMaterialTable), Table(kMaterialTable)},
    {67, Table(kVertexPaletteTable), List(kVertexPaletteList)},
    {68, Table(kVertexTable), List(kVertexList)},
    {69, Table(kVertexNormalTable), List(kVertexNormalList)},
    {70, Table(kVertexNormalUvTable), List(kVertexNormalUvList)},
    {71, Table(kVertexUvTable), List(kVertexUvList)},
    {73, Table(kLodTable), List(kLodList)},
    {74, Table(kBoundingBoxTable), List(kBoundingBoxList)},
    {78, Table(kTranslateTable), List(kTranslateList)},
    {80, Table(kRotateAboutPointTable), List(kRotateAboutPointList)},
    {82, Table(kPutTable), List(kPutList)},
    {96, Table(kSwitchTable), List(kSwitchList)},
    {105, Table(kBoundingSphereTable), List(kBoundingSphereList)},
    {113, List(kMaterialPaletteList), List(kMaterialPaletteList)},
};

constexpr int16_t kOpcodeVertexList = 72;
constexpr int16_t kOpcodeSwitch = 96;

// Records whose bytes 4-11 are an 8-character ID; their lists start after it.
int32_t ListStart(int32_t opcode)
{
    // Must agree with the lists: a new list for a record with an ID needs its opcode here, or the
    // walk would start 8 bytes too early. Tables do not depend on this, as their offsets count
    // from the record's first byte.
    switch (opcode) {
    case 1: case 2: case 4: case 5: case 14: case 55: case 73: case 96:
        return 12;
    default:
        return 4;
    }
}

// The result points into the static description table and is not to be freed. Revision 1500 itself
// still picks the old layout.
const Layout* FindLayout(int32_t opcode, int32_t formatRevision)
{
    for (const SwapDescription& d : kSwapDescriptions)
        if (d.opcode == opcode)
            return formatRevision <= kLastOldFormatRevision ? &d.oldLayout : &d.newLayout;
    return nullptr;
}

void ReverseField(uint8_t* p, int32_t size)
{
    // Swaps from both ends towards the middle: bytes 12 34 56 78 become 78 56 34 12.
    for (int32_t i = 0, j = size - 1; i < j; i++, j--)
        std::swap(p[i], p[j]);
}

// Raw bytes in a list that happen to span 2, 4 or 8 have to be written as single bytes, as {2, 1}
// does, or they would be reversed as a number.
bool Convertible(int32_t size) { return size == 2 || size == 4 || size == 8; }

}  // namespace

void SwapByTable(void* record, const int32_t* table, int32_t size)
{
    uint8_t* bytes = static_cast<uint8_t*>(record);
    int32_t runs = table[0];
    for (int32_t r = 0; r < runs; r++) {
        const int32_t* run = table + 1 + 3 * r;
        int32_t count = run[0], offset = run[1], width = run[2];
        if (!Convertible(width))
            continue;
        for (int32_t i = 0; i < count; i++) {
            int32_t at = offset + i * width;
            // Later fields of this run lie further on, so the run ends here; the next run has its
            // own offset and is still tried.
            if (at + width > size)
                break;
            ReverseField(bytes + at, width);
        }
    }
}

void SwapByList(void* start, const int32_t* list, int32_t room)
{
    uint8_t* bytes = static_cast<uint8_t*>(start);
    int32_t p = 0;
    for (; *list != -1; list++) {
        int32_t width = *list;
        // Positions add up along the list, so once an entry does not fit, none after it can.
        if (p + width > room)
            break;
        if (Convertible(width))
            ReverseField(bytes + p, width);
        // Entries that are not converted advance too, which keeps the later fields in place.
        p += width;
    }
}

int32_t ConvertedRecordEnd(int32_t opcode, int32_t formatRevision)
{
    const Layout* layout = FindLayout(opcode, formatRevision);
    if (layout == nullptr)
        return 0;
    int32_t end = 0;
    if (layout->table) {
        // Takes the largest end, so the runs may stand in any order. The last material run ends at
        // 4 + 184 * 63 + 60 = 11656.
        for (int32_t r = 0; r < layout->table[0]; r++) {
            const int32_t* run = layout->table + 1 + 3 * r;
            if (run[1] + run[0] * run[2] > end)
                end = run[1] + run[0] * run[2];
        }
    } else {
        // List entries follow each other without gaps, so their sum gives the end: a switch record
        // gives 12 + 4 * 4 = 28.
        end = ListStart(opcode);
        for (const int32_t* l = layout->list; *l != -1; l++)
            end += *l;
    }
    return end;
}

void SwapFltRecord(FltRecord* record, int32_t formatRevision)
{
    uint8_t* bytes = FltBytes(record);
    // Readable before the conversion because the reader stored it little-endian; no layout touches
    // bytes 0 to 3.
    int32_t opcode = FltOpcode(record);

    if (const Layout* layout = FindLayout(opcode, formatRevision)) {
        if (layout->table) {
            SwapByTable(bytes, layout->table, record->size);
        } else {
            int32_t start = ListStart(opcode);
            // The room counts from start, not from the record's first byte: a vertex block of 40
            // bytes leaves 36.
            SwapByList(bytes + start, layout->list, record->size - start);
        }
    }

    if (opcode == kOpcodeVertexList) {
        // The words are the byte offsets of the polygon's vertices in the
        // vertex palette; their number follows from the stored length.
        int32_t n = (FltLength(record) - 4) / 4;
        // A length of 20 gives n = 4, with words at 4, 8, 12 and 16; a length below 8 gives none.
        // Word i ends at 8 + 4 * i, which the size test keeps inside the block.
        for (int32_t i = 0; i < n && 8 + 4 * i <= record->size; i++)
            ReverseField(bytes + 4 + 4 * i, 4);
    }

    // Has to follow the conversion: a 1 still in file order would read as 16777216 and print the
    // message.
    if (opcode == kOpcodeSwitch && FltInt32(record, 16) > 1)
        std::printf("Switch can only have 1 mask\n");
}
