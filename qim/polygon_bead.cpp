// Polygon and Info beads: corner references, vertex color patches and
// dynamic vertices bound by bead name, the polygon type and flags from the
// corners, the attribute list, the polygon color and the two-sided copy.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qim/bead.h"
#include "qim/bead_reader.h"
#include "qim/bead_types.h"
#include "qim/color_list.h"
#include "qim/print_message.h"
#include "qim/qim_object.h"
#include "qim/qim_text.h"

namespace {

// The float32 constant 1/65535 of the transparency, bits 0x37800080.
constexpr float InverseOf65535 = 0x1.0001p-16f;
static_assert(InverseOf65535 == 1.0f / 65535.0f);

// The color table by color list index, for the alpha of a corner color;
// made at the first polygon that needs it in each ReadBead.
std::vector<ColorEntry> ColorsByIndex;
bool ColorsByIndexMade = false;

// The alpha of the color at a color list index; an index that names no
// color of the table (an empty table) counts as opaque.
uint32_t AlphaOfColorIndex(const QimObject& object, int32_t index)
{
    if (!ColorsByIndexMade) {
        ColorsByIndex.assign(object.colorTable, object.colorTable + std::max(object.colorCount, 0));
        std::sort(ColorsByIndex.begin(), ColorsByIndex.end(),
                  [](const ColorEntry& a, const ColorEntry& b) { return a.index < b.index; });
        ColorsByIndexMade = true;
    }
    auto it = std::lower_bound(ColorsByIndex.begin(), ColorsByIndex.end(), index,
                               [](const ColorEntry& e, int32_t i) { return e.index < i; });
    return it != ColorsByIndex.end() && it->index == index ? it->color >> 24 : 255;
}

void Print(const std::string& text) { PrintMessage(text.c_str()); }

void WarnNoCorner(int32_t id, const char* what)
{
    Print(std::string("Warning! Polygon ") + BeadName + " has no corner " + std::to_string(id) + " for its " + what);
}

// Side file records name a corner of every polygon bead of their name; a
// record whose corner this polygon lacks is skipped for it.
void ApplyColorPatches(QimObject& object, Polygon* polygon)
{
    if (object.patchRecords == nullptr)
        return;
    for (int32_t i = 0; i < object.patchCount; i++) {
        const VertexColorPatchRecord& record = object.patchRecords[i];
        if (std::strcmp(record.name, BeadName) != 0)
            continue;
        if (record.id < 0 || record.id >= polygon->cornerCount) {
            WarnNoCorner(record.id, "vertex color patch");
            continue;
        }
        Vertex& vertex = object.GetVertex(polygon->vertices[record.id])->vertex;
        vertex.colorIndex = record.colorIndex;
        vertex.flags |= VertexHasColor;
        object.header->flags &= ~uint32_t(ObjectNoColors);
    }
}

void BindDynamicVertices(QimObject& object, Polygon* polygon)
{
    if (object.dynamicRecords == nullptr)
        return;
    for (int32_t i = 0; i < object.dynamicRecordCount; i++) {
        DynamicVertexRecord& record = object.dynamicRecords[i];
        if (std::strcmp(record.name, BeadName) != 0)
            continue;
        if (record.id < 0 || record.id >= polygon->cornerCount) {
            WarnNoCorner(record.id, "dynamic vertex");
            continue;
        }
        record.vertexIndex = polygon->vertices[record.id];
        object.GetVertex(record.vertexIndex)->vertex.flags |= VertexDynamic;
    }
}

// Type, flags, plane and closing reference from the corners' vertices.
// Gives the corner mask: the flags that every corner's vertex has.
uint32_t CheckCorners(QimObject& object, Polygon* polygon)
{
    int32_t n = polygon->cornerCount;
    uint32_t mask = ~0u;
    for (int32_t k = 0; k < n; k++)
        mask &= object.GetVertex(polygon->vertices[k])->vertex.flags;
    if (n > 2) {
        polygon->vertices[n] = polygon->vertices[0];
        object.ComputePlane(polygon);
    }
    if (mask & VertexHasNormal)
        polygon->flags |= PolygonAllCornerNormals;
    if (mask & VertexHasColor) {
        polygon->flags |= PolygonAllCornerColors;
        for (int32_t k = 0; k < n; k++)
            if (AlphaOfColorIndex(object, object.GetVertex(polygon->vertices[k])->vertex.colorIndex) != 255) {
                polygon->flags |= PolygonTranslucentCorner;
                break;
            }
    }
    polygon->type = mask & VertexHasColor ? PolygonCornerColors : mask & VertexHasNormal ? PolygonCornerNormals : PolygonPlain;
    return mask;
}

// Bill and Tree: each corner becomes a new vertex with the words and the
// position of its old one, marked on its coord.
bool CopyCorners(QimObject& object, Polygon* polygon, uint32_t coordFlag)
{
    int32_t n = polygon->cornerCount;
    for (int32_t k = 0; k < n; k++) {
        int32_t r = polygon->vertices[k];
        Vertex vertex = object.GetVertex(r)->vertex;
        const Coord& coord = object.CoordAt(r)->coord;
        const float xyz[3] = {coord.x, coord.y, coord.z};
        int32_t copy = object.AddVertex(vertex, xyz, vertex.flags | coordFlag, nullptr);
        if (copy < 0)
            return false;
        polygon->vertices[k] = copy;
    }
    if (n > 2)
        polygon->vertices[n] = polygon->vertices[0];
    return true;
}

// Subf section: the bead list of the named section, one level deeper; the
// stream and the bead name come back to this polygon. The list read is
// given in *list also when the read fails.
bool ReadSubfaceList(QimObject& object, int32_t level, Bead** list)
{
    *list = nullptr;
    StreamFile& text = object.qimText;
    if (!NextToken(text, BeadToken))
        return false;
    int32_t back = text.Tell();
    int32_t at = FindSection(text, BeadToken);
    if (at < 0) {
        BeadErrorFlag |= BeadErrorSectionMissing;
        return false;
    }
    char name[QimTokenSize];
    std::memcpy(name, BeadName, sizeof name);
    text.Seek(at, 0);
    *list = ReadBeadList(object, level + 1, true);
    text.Seek(back, 0);
    std::memcpy(BeadName, name, sizeof name);
    return !BeadTreeRefused();
}

void ReadInts(StreamFile& text, int32_t* values, int32_t count)
{
    for (int32_t i = 0; i < count; i++)
        NextInt(text, values[i]);
}

// "%d" reads whose values are dropped. A read that fails leaves its text in
// place, so every later one would fail on it too: stopping at the first
// failure consumes what the whole run would.
void DropInts(StreamFile& text, int32_t count)
{
    int32_t value = 0;
    for (int32_t i = 0; i < count; i++)
        if (NextInt(text, value) != 1)
            return;
}

// A polygon that fails: its subface polygons stay in the polygon table.
bool FailPolygon(Polygon* polygon)
{
    DropBeads(polygon->subface);
    FreePolygon(polygon);
    return false;
}

// The attribute list up to ZZZZ, with the polygon's color in *color.
//   attribute := "Colo" r g b a | "Bill" | "Tree" | "Obje" k | "NoSh"
//              | "Text" id mode | "Subf" section | "TwoS" | "Wire" | "Tran" t
//              | any other token
bool ReadPolygonAttributes(QimObject& object, Polygon* polygon, uint32_t mask, int32_t level, uint32_t* color)
{
    StreamFile& text = object.qimText;
    ObjectData* header = object.header;
    int32_t rgba[4] = {0, 0, 0, 0};
    int32_t texture[2] = {0, 0};
    int32_t tran = 0;
    while (NextListToken(text, BeadToken)) {
        switch (KeyWord(BeadToken)) {
        case KeyWord("Colo"):
            ReadInts(text, rgba, 4);
            *color = PackIntColor(rgba[0], rgba[1], rgba[2], rgba[3]);
            break;
        case KeyWord("Bill"):
        case KeyWord("Tree"): {
            bool billboard = IsKeyword(BeadToken, "Bill");
            header->flags |= ObjectHasBillboard;
            polygon->flags |= billboard ? PolygonBillboard : PolygonTree;
            if (!CopyCorners(object, polygon, billboard ? CoordBillboardCopy : CoordTreeCopy)) {
                PrintMessage(billboard ? "Can not duplicate billboard vertex" : "Can not duplicate tree vertex");
                return false;
            }
            break;
        }
        case KeyWord("Obje"):
            DropInts(text, 1);
            break;
        case KeyWord("NoSh"):
            polygon->flags |= PolygonNoShading;
            break;
        case KeyWord("Text"): {
            ReadInts(text, texture, 2);
            int32_t id = texture[0];
            // An id outside the table names no texture, like an entry of -1.
            if (header->textureTable != nullptr && id >= 0 && id < header->textureTableSize &&
                header->textureTable[id] != -1) {
                if (mask & VertexHasUv)
                    polygon->type = texture[1] != 0 ? PolygonTexturedMode : PolygonTextured;
                polygon->texture = id;
            }
            break;
        }
        case KeyWord("Subf"): {
            Bead* list;
            bool read = ReadSubfaceList(object, level, &list);
            // A later Subf replaces the list; the earlier one leaves the tree.
            DropBeads(polygon->subface);
            polygon->subface = list;
            if (!read)
                return false;
            break;
        }
        case KeyWord("TwoS"):
            polygon->flags |= PolygonTwoSided;
            break;
        case KeyWord("Wire"):
            polygon->flags |= PolygonWireframe;
            break;
        case KeyWord("Tran"):
            NextInt(text, tran);
            polygon->transparency = float(tran & 0xFFFF) * InverseOf65535;
            break;
        default:
            break;
        }
    }
    return !ReadStopped();
}

// The reversed copy of a two-sided polygon, as the bead's next. When it
// cannot be made the polygon stays one-sided.
void AddTwoSidedCopy(QimObject& object, Bead* bead)
{
    const Polygon* polygon = bead->data.polygon;
    int32_t n = polygon->cornerCount;
    Bead* copyBead = object.NewBead();
    if (copyBead == nullptr) {
        PrintMessage("Can not allocate bead memory for twosided face");
        return;
    }
    Polygon* copy = object.NewPolygon(n);
    if (copy == nullptr) {
        delete copyBead;
        PrintMessage("Can not allocate polygon memory for twosided face");
        return;
    }
    std::memcpy(static_cast<void*>(copy), polygon, offsetof(Polygon, vertices));
    copy->subface = nullptr;
    for (int32_t k = 0; k < n; k++)
        copy->vertices[k] = polygon->vertices[n - 1 - k];
    if (n > 2) {
        copy->vertices[n] = copy->vertices[0];
        object.ComputePlane(copy);
    }
    copyBead->type = BeadPolygon;
    copyBead->data.polygon = copy;
    object.AddPolygon(copyBead);
    bead->next = copyBead;
}

} // namespace

void ForgetColorsByIndex()
{
    ColorsByIndex.clear();
    ColorsByIndexMade = false;
}

// polygon := token n vertex^n { attribute } "ZZZZ"
bool ReadPolygonBead(QimObject& object, Bead* bead, int32_t level)
{
    StreamFile& text = object.qimText;
    NextToken(text, BeadToken);
    int32_t n = 0;
    NextInt(text, n);
    if (n < 0 || n > MaxPolygonCornerCount) {
        Print("Wrong corner count in polygon " + std::string(BeadName) + "! (Count must be a number from 0 to " +
              std::to_string(MaxPolygonCornerCount) + ")");
        return false;
    }
    Polygon* polygon = object.NewPolygon(n);
    if (polygon == nullptr) {
        PrintMessage("Can not allocate polygon memory");
        return false;
    }
    polygon->cornerCount = n;
    for (int32_t k = 0; k < n; k++)
        if (NextInt(text, polygon->vertices[k]) != 1)
            break;   // the rest stay 0, as the reads that would fail leave them
    if (ReadStopped())
        return FailPolygon(polygon);
    // Every corner must name a vertex that exists.
    for (int32_t k = 0; k < n; k++)
        if (object.GetVertex(polygon->vertices[k]) == nullptr) {
            Print("Polygon " + std::string(BeadName) + " names vertex " + std::to_string(polygon->vertices[k]) +
                  ", which does not exist!");
            return FailPolygon(polygon);
        }

    ApplyColorPatches(object, polygon);
    uint32_t mask = CheckCorners(object, polygon);
    polygon->subface = nullptr;
    polygon->reserved = 0;
    polygon->texture = -1;
    polygon->transparency = 0.0f;
    uint32_t color = 0;
    if (!ReadPolygonAttributes(object, polygon, mask, level, &color))
        return FailPolygon(polygon);

    BindDynamicVertices(object, polygon);
    // The alpha from the transparency, truncated from the exact product.
    if (polygon->transparency != 0.0f)
        color = (color & 0x00FFFFFF) | uint32_t(int32_t(double(polygon->transparency) * 255.0)) << 24;
    polygon->colorIndex = object.LookupColor(color);

    bead->type = BeadPolygon;
    bead->data.polygon = polygon;
    object.AddPolygon(bead);
    if (polygon->flags & PolygonTwoSided)
        AddTwoSidedCopy(object, bead);
    return true;
}

// info := token n number^n { attribute } "ZZZZ"
// Everything is dropped but what reading its subface lists did.
bool ReadInfoBead(QimObject& object, int32_t level)
{
    StreamFile& text = object.qimText;
    NextToken(text, BeadToken);
    int32_t n = 0;
    NextInt(text, n);
    DropInts(text, n);
    while (NextListToken(text, BeadToken)) {
        switch (KeyWord(BeadToken)) {
        case KeyWord("Colo"):
            DropInts(text, 4);
            break;
        case KeyWord("Obje"):
        case KeyWord("Tran"):
            DropInts(text, 1);
            break;
        case KeyWord("Text"):
            DropInts(text, 2);
            break;
        case KeyWord("Subf"): {
            Bead* list;
            bool read = ReadSubfaceList(object, level, &list);
            DropBeads(list);
            if (!read)
                return false;
            break;
        }
        default:
            break;
        }
    }
    return !ReadStopped();
}
