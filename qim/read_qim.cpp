// The read sequence: one QIM file read, stage by stage, into a new object
// header with its tables.
#include <cstdlib>
#include <cstring>

#include "animscript/script_block.h"
#include "qim/bead.h"
#include "qim/bead_reader.h"
#include "qim/dof_records.h"
#include "qim/free_object.h"
#include "qim/print_message.h"
#include "qim/qim_object.h"
#include "qim/qim_text.h"
#include "qim/restructure.h"

void FreeObjectData(ObjectData* header)
{
    if (header == nullptr)
        return;
    FreeBeadTree(header->beadRoot);
    std::free(header->switchList);
    std::free(header->slotTable);
    std::free(header->dofBlock);
    std::free(header->vertexList);
    std::free(header->coordList);
    std::free(header->textureTable);
    std::free(header->scriptBlock);
    std::free(header->dynamicVertexTable);
    std::free(header->dynamicPolygonTable);
    delete header;
}

namespace {

// The polygon table names beads of the tree and of the dropped lists alike;
// once those are freed or handed over with the header, nothing may follow
// its entries any more.
void ForgetPolygonEntries(int32_t polygonCount)
{
    for (int32_t i = 0; i < polygonCount && i < MaxPolygonCount; i++)
        PolygonTable[i] = {nullptr, 0};
}

// The vertex and coord entries that a read abandoned before its final lists
// left in the tables.
void FreeGeometryEntries(int32_t lastVertexIndex)
{
    for (int32_t i = 0; i <= lastVertexIndex && i < MaxVertexCount; i++) {
        delete VertexTable[i];
        delete CoordTable[i];
        VertexTable[i] = nullptr;
        CoordTable[i] = nullptr;
    }
}

constexpr int32_t kCoordFileSize = 20;   // a Coord in the coord list of a QIV file

void BuildSwitchList(ObjectData* header)
{
    const int32_t count = header->switchCount;
    if (count <= 0)
        return;
    auto* list = static_cast<uint32_t*>(std::calloc(size_t(count), sizeof(uint32_t)));
    if (list == nullptr) {
        PrintMessage("Can not allocate memory for Switch List!");
        return;
    }
    header->switchList = list;
    header->flags |= ObjectHasSwitchList;
    for (int32_t i = 0; i < count && i < MaxSwitchCount; i++)
        list[i] = SwitchValueTable[i];
}

// The stages that can fail the read, in their order; the message of the one
// that failed, or null when all of them went through.
const char* ReadStages(QimObject& o, int32_t textureFlag)
{
    ObjectData* header = o.header;
    if (o.ReadHeaderBead() != 0 || QimTextError != 0)
        return "Problem reading header file!";
    if (o.ReadVertexSection() != kVertexSectionRead || QimTextError != 0)
        return "Problem reading vertices list!";
    // An object without a texture section is read on without textures. One
    // whose table could not be made, or whose section the file cuts short,
    // would come out with its textures silently lost: the read stops.
    int32_t textures = o.ReadTextureSection(textureFlag);
    if (textures == kTextureTableNoMemory || textures == kTextureSectionCut || QimTextError != 0)
        return "Problem reading texture list!";

    if (o.beadSection < 0)
        return "Problem reading data file!";
    o.qimText.Seek(o.beadSection, 0);
    header->beadRoot = o.ReadBead();
    // A polygon past the polygon table's end would never have its references
    // renumbered for the vertex list.
    if (BeadErrorFlag != 0 || QimTextError != 0 || o.polygonsLeftOut != 0)
        return "Problem reading data file!";
    // Nothing reads the file after the bead tree. One that could not be read
    // to its end fails even where what was read went through.
    if (o.qimText.ReadFailed())
        return "";

    o.bspError = 0;
    BuildBspNodes(&header->beadRoot, o.bspError);
    if (o.bspError != 0)
        return "Problem with BSP bead!";

    o.BuildDofTree(header->beadRoot);
    BuildSwitchList(header);
    o.BuildObjectSlots();
    RemoveEmptyGroups(&header->beadRoot);
    if (o.BuildVertexLists(header, o.dynamicRecordCount, o.dynamicRecords) != 0)
        return "Problem with creating vertex table!";
    return nullptr;
}

// One entry per dynamic vertex record, in record order: the coord's offset
// in the coord list and its position, or -1 and 0, 0, 0 for a record that
// names no coord.
void BuildDynamicVertexTable(ObjectData* header, const DynamicVertexRecord* records, int32_t count)
{
    header->dynamicVertexCount = 0;
    header->dynamicVertexTable = nullptr;
    if (records == nullptr)
        return;
    auto* table = static_cast<DynamicVertex*>(std::calloc(size_t(count > 0 ? count : 1), sizeof(DynamicVertex)));
    if (table == nullptr) {
        PrintMessage("Warning!! Can not allocate memory for Dynamic Vertex");
        return;
    }
    for (int32_t r = 0; r < count; r++) {
        const int32_t c = records[r].vertexIndex;
        if (c < 0 || c >= header->coordCount) {
            table[r] = {-1, 0.0f, 0.0f, 0.0f};
            continue;
        }
        const Coord& coord = header->coordList[c];
        table[r] = {c * kCoordFileSize, coord.x, coord.y, coord.z};
    }
    header->dynamicVertexCount = count;
    header->dynamicVertexTable = table;
    header->flags |= ObjectHasDynamicVertices;
}

// Frees everything the failed read made: the header with its tables and
// tree, the dropped beads, the reader's own DOF and slot records, and the
// vertices still in the geometry tables.
void AbandonRead(QimObject& o)
{
    // After the DOF tree the reader's DOF entries point into its block.
    if (o.header->dofBlock != nullptr)
        for (DofRecord*& record : DofPointerTable)
            record = nullptr;
    FreeBeadReaderRecords();
    FreeObjectData(o.header);
    o.header = nullptr;
    FreeDroppedBeads();
    ForgetPolygonEntries(o.polygonCount);
    FreeGeometryEntries(o.lastVertexIndex);
}

} // namespace

void QimObject::InitObject()
{
    ResetTables();
    ClearBeadReaderState();
    FreeSideRecords();
    animationResult = 0;
    vertexSection = textureSection = beadSection = -1;
    scale = 1.0f;
    for (int axis = 0; axis < 3; axis++) {
        boxMax[axis] = -1e10f;
        boxMin[axis] = 1e10f;
    }
    header->scriptBlock = nullptr;
    header->dofBlock = nullptr;
    header->slotTable = nullptr;
    header->switchList = nullptr;
    header->beadRoot = nullptr;
    header->textureTable = nullptr;
    header->dofCount = header->switchCount = header->slotCount = 0;
    header->textureTableSize = 0;
    header->flags = 0;
    header->radius = 0.0f;
    header->headerSize = kObjectDataSize;
    header->textureSetCount = 1;
    header->texturesPerSet = 0;
}

ObjectData* QimObject::ReadQim(const char* fileName, ColorEntry* table, int32_t count, int32_t textureFlag)
{
    if (qimText.Open(fileName, 0) == nullptr)
        return nullptr;
    ClearQimTextError();
    colorTable = table;
    colorCount = count;
    header = NewRecord<ObjectData>();
    if (header == nullptr) {
        PrintMessage("Can not allocate object data structure!");
        qimText.Close(0);
        return nullptr;
    }
    InitObject();

    if (const char* failure = ReadStages(*this, textureFlag)) {
        AbandonRead(*this);
        Finish();
        qimText.Close(0);
        FreeSideRecords();
        // A file that could not be read is one that does not open: the read
        // gives null without a message.
        if (!qimText.ReadFailed())
            PrintMessage(failure);
        return nullptr;
    }
    // Nothing reads the polygon table any more.
    FreeDroppedBeads();
    ForgetPolygonEntries(polygonCount);
    // Records the DOF tree did not take over (its block could not be made).
    if (header->dofBlock == nullptr)
        FreeBeadReaderRecords();

    // Without a box or sphere bead, the box of the vertex positions.
    if (header->radius == 0.0f) {
        for (int axis = 0; axis < 3; axis++) {
            header->boxMax[axis] = boxMax[axis];
            header->boxMin[axis] = boxMin[axis];
        }
        header->radius = BoxRadius(header->boxMax, header->boxMin);
    }
    BuildDynamicVertexTable(header, dynamicRecords, dynamicRecordCount);

    ScriptBlock counts = {};
    counts.dofCount = header->dofCount;
    counts.switchCount = header->switchCount;
    counts.switchArray = header->switchList;
    counts.slotCount = header->slotCount;
    counts.dynVertexCount = header->dynamicVertexCount;
    counts.reserved = animationResult;
    header->scriptBlock = BuildScriptBlock(counts);
    header->version = kObjectVersionRead;

    Finish();
    qimText.Close(0);
    FreeSideRecords();
    return header;
}
