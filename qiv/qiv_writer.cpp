// The writing half of QivFile: stores one object and frees it as it goes.
//
// The write offset is always the file offset of the next byte, so a record's
// offset is known the moment it is written, and everything a record refers
// to is written before it: no second pass and no seeking but the final
// rewrite of the header.
#include <cstdlib>
#include <cstring>

#include "animscript/script_block.h"
#include "common/bytes.h"
#include "qim/dof_records.h"
#include "qiv/qiv_file.h"

#include "qim/bead_reader.h"
#include "qiv/qiv_layout.h"
#include "qiv/qiv_records.h"

DynamicPolygonList DynamicPolygonTable;

namespace {

// Bytes gathered before they are handed to the file in one write.
constexpr size_t kWriteChunk = 1 << 16;

// Where an address inside [base, base + count x size) falls: its index, or
// -1 for an address outside or between records. Compared as integers, so a
// block already freed can still be asked.
int64_t RecordIndex(uintptr_t address, uintptr_t base, size_t size, int64_t count)
{
    if (address < base || (address - base) % size != 0)
        return -1;
    uintptr_t index = (address - base) / size;
    return index < uintptr_t(count) ? int64_t(index) : -1;
}

}  // namespace

struct QivFile::TreeWriteStep {
    TreeRecord kind;
    void* record;
    int32_t stage;          // the next stage to run
    uint32_t results[3];    // the offsets the stages gave
};

uint8_t* QivFile::Reserve(int64_t bytes)
{
    if (bytes < 0 || int64_t(writeOffset) + bytes > INT32_MAX) {
        // No offset past 2 GB fits a file word: the save fails, and nothing
        // more reaches the file.
        writeFailed = true;
        bytes = bytes < 0 ? 0 : bytes;
    } else {
        writeOffset += int32_t(bytes);
    }
    if (pending.size() >= kWriteChunk)
        Flush();
    size_t at = pending.size();
    pending.resize(at + size_t(bytes));
    return pending.data() + at;
}

void QivFile::Put32(uint32_t word) { PutLE32(Reserve(4), word); }

void QivFile::Flush()
{
    if (pending.empty())
        return;
    // A short write (a full disk) fails the save instead of passing as a
    // written file.
    if (!writeFailed && file.Write(pending.data(), int32_t(pending.size())) != int32_t(pending.size()))
        writeFailed = true;
    pending.clear();
}

template <class T, class Store>
void QivFile::WriteBlock(const T* table, int32_t count, int32_t recordSize, int32_t imageWord, Store store)
{
    headerImage[imageWord] = Here();
    if (count < 0) {
        writeFailed = true;
        return;
    }
    uint8_t* out = Reserve(int64_t(count) * recordSize);
    for (int32_t i = 0; i < count; i++)
        store(out + int64_t(i) * recordSize, table[i]);
}

int32_t QivFile::SaveQiv(const char* fileName, ObjectData* header)
{
    if (file.OpenWrite(fileName, 1) == 0)
        return 1;
    writeOffset = 0;
    writeFailed = false;
    pending.clear();
    dofRecordsBegin = 0;
    dofRecordCount = 0;
    dofRecordsOffset = 0;
    DynamicPolygonTable.count = 0;

    // The header goes first as a placeholder; its final form is written over
    // it once every offset and the size are known.
    FillHeaderImage(header);
    StoreWords(Reserve(kObjectDataSize), headerImage, kObjectDataWords);

    if (header->textureTable != nullptr) {
        WriteBlock(header->textureTable, header->textureTableSize, 4, WordTextureTable,
                   [](uint8_t* out, const int32_t& v) { PutLE32(out, uint32_t(v)); });
        std::free(header->textureTable);
        header->textureTable = nullptr;
    }
    if (header->switchList != nullptr) {
        WriteBlock(header->switchList, header->switchCount, 4, WordSwitchList,
                   [](uint8_t* out, const uint32_t& v) { PutLE32(out, v); });
        std::free(header->switchList);
        header->switchList = nullptr;
    }
    if (header->slotTable != nullptr) {
        WriteBlock(header->slotTable, header->slotCount, kSlotFileSize, WordSlotTable, StoreSlot);
        std::free(header->slotTable);
        header->slotTable = nullptr;
    }
    if (header->dynamicVertexTable != nullptr) {
        WriteBlock(header->dynamicVertexTable, header->dynamicVertexCount, kDynamicVertexFileSize,
                   WordDynamicVertexTable, StoreDynamicVertex);
        std::free(header->dynamicVertexTable);
        header->dynamicVertexTable = nullptr;
    }
    if (header->scriptBlock != nullptr)
        WriteScriptBlock(header);
    if (header->dofBlock != nullptr)
        WriteDofBlock(header);
    WriteVertexList(header);
    WriteCoordList(header);

    DynamicPolygonTable.count = 0;
    headerImage[WordBeadRoot] = uint32_t(WriteBeads(header->beadRoot, header));
    header->beadRoot = nullptr;

    if (DynamicPolygonTable.count != 0 && header->dynamicVertexCount != 0) {
        headerImage[WordDynamicPolygonCount] = uint32_t(DynamicPolygonTable.count);
        headerImage[WordDynamicPolygonTable] = Here();
        for (int32_t i = 0; i < DynamicPolygonTable.count; i++) {
            const DynamicPolygonEntry& entry = DynamicPolygonTable.entries[i];
            Put32(entry.polygon);
            for (uint32_t corner : entry.corner)
                Put32(corner);
        }
    }

    // The lists were kept until the tree was written: the dynamic polygon
    // entries name the coords of their corners.
    std::free(header->vertexList);
    header->vertexList = nullptr;
    std::free(header->coordList);
    header->coordList = nullptr;

    Flush();
    headerImage[WordFileSize] = Here();
    uint8_t image[kObjectDataSize];
    StoreWords(image, headerImage, kObjectDataWords);
    if (!writeFailed &&
        (file.SeekWrite(0, 0) != 0 || file.Write(image, kObjectDataSize) != kObjectDataSize))
        writeFailed = true;
    // A delayed write error shows only when the file is closed.
    if (file.Close(1) != 0)
        writeFailed = true;
    return writeFailed ? 1 : 0;
}

void QivFile::FillHeaderImage(const ObjectData* header)
{
    uint32_t* w = headerImage;
    std::memset(w, 0, sizeof headerImage);
    w[WordFileSize] = uint32_t(header->fileSize);
    w[WordHeaderSize] = uint32_t(header->headerSize);
    w[WordVersion] = uint32_t(kQivVersion);
    w[WordFlags] = header->flags | ObjectWritten;
    w[WordVertexCount] = uint32_t(header->vertexCount);
    w[WordCoordCount] = uint32_t(header->coordCount);
    w[WordTextureTableSize] = uint32_t(header->textureTableSize);
    w[WordDofCount] = uint32_t(header->dofCount);
    w[WordSwitchCount] = uint32_t(header->switchCount);
    w[WordSlotCount] = uint32_t(header->slotCount);
    w[WordTextureSetCount] = uint32_t(header->textureSetCount);
    w[WordTexturesPerSet] = uint32_t(header->texturesPerSet);
    for (int i = 0; i < 3; i++) {
        w[WordBoxMin + i] = FloatBits(header->boxMin[i]);
        w[WordBoxMax + i] = FloatBits(header->boxMax[i]);
    }
    w[WordRadius] = FloatBits(header->radius);
    w[WordDynamicVertexCount] = uint32_t(header->dynamicVertexCount);
    // Every offset word, the dynamic polygon count and reserved stay 0 until
    // their block is written.
}

void QivFile::WriteScriptBlock(ObjectData* header)
{
    ScriptBlock* block = header->scriptBlock;
    const uint32_t at = Here();
    headerImage[WordScriptBlock] = at;
    const int32_t size = block->blockSize;
    if (size < kScriptBlockHeaderSize || size % 4 != 0) {
        writeFailed = true;
    } else {
        // A pointer word becomes the file offset of the byte it addresses;
        // it must address the block's own arrays.
        const uintptr_t arrays = reinterpret_cast<uintptr_t>(ScriptBlockWords(block));
        auto offset = [&](const void* pointer) -> uint32_t {
            if (pointer == nullptr)
                return 0;
            uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
            if (address < arrays || address - arrays > uintptr_t(size - kScriptBlockHeaderSize) ||
                (address - arrays) % 4 != 0) {
                writeFailed = true;
                return 0;
            }
            return at + uint32_t(kScriptBlockHeaderSize) + uint32_t(address - arrays);
        };
        Put32(uint32_t(block->dofCount));
        Put32(offset(block->dofArray));
        Put32(uint32_t(block->switchCount));
        Put32(offset(block->switchArray));
        Put32(uint32_t(block->animVarCount));
        Put32(offset(block->animVars));
        Put32(uint32_t(block->slotCount));
        Put32(offset(block->slotArray));
        Put32(uint32_t(block->reserved));
        Put32(uint32_t(block->blockSize));
        Put32(offset(block->code));
        Put32(offset(block->codeEntry));
        Put32(uint32_t(block->dynVertexCount));
        Put32(offset(block->dynVertexArray));
        const int64_t words = (size - kScriptBlockHeaderSize) / 4;
        StoreWords(Reserve(words * 4), ScriptBlockWords(block), words);
    }
    std::free(block);
    header->scriptBlock = nullptr;
}

void QivFile::WriteDofBlock(ObjectData* header)
{
    DofNode* nodes = header->dofBlock;
    const int32_t count = header->dofCount;
    const uint32_t at = Here();
    headerImage[WordDofBlock] = at;
    if (count < 0) {
        writeFailed = true;
    } else {
        const int64_t entries = int64_t(count) + 1;
        DofRecord* records = DofBlockRecords(nodes, count);
        dofRecordsBegin = reinterpret_cast<uintptr_t>(records);
        dofRecordCount = int32_t(entries);
        dofRecordsOffset = at + uint32_t(entries * kDofNodeFileSize);
        const uintptr_t nodeBase = reinterpret_cast<uintptr_t>(nodes);
        auto nodeOffset = [&](const DofNode* node) -> uint32_t {
            if (node == nullptr)
                return 0;
            int64_t k = RecordIndex(reinterpret_cast<uintptr_t>(node), nodeBase, sizeof(DofNode), entries);
            if (k < 0) {
                writeFailed = true;
                return 0;
            }
            return at + uint32_t(k * kDofNodeFileSize);
        };
        for (int64_t i = 0; i < entries; i++) {
            const DofNode& node = nodes[i];
            Put32(0);   // the subtree is the converter's own; no file keeps it
            Put32(DofRecordOffset(node.record));
            Put32(nodeOffset(node.parent));
            Put32(nodeOffset(node.next));
            Put32(nodeOffset(node.firstChild));
        }
        uint8_t* out = Reserve(entries * kDofRecordFileSize);
        for (int64_t i = 0; i < entries; i++)
                StoreDofRecord(out + i * kDofRecordFileSize, records[i]);
    }
    std::free(nodes);
    header->dofBlock = nullptr;
}

uint32_t QivFile::DofRecordOffset(const DofRecord* record)
{
    if (record == nullptr)
        return 0;
    int64_t k = RecordIndex(reinterpret_cast<uintptr_t>(record), dofRecordsBegin, sizeof(DofRecord),
                            dofRecordCount);
    if (k < 0) {
        writeFailed = true;   // a record of no DOF block written
        return 0;
    }
    return dofRecordsOffset + uint32_t(k * kDofRecordFileSize);
}

void QivFile::WriteVertexList(ObjectData* header)
{
    headerImage[WordVertexList] = Here();
    const int32_t count = header->vertexCount;
    if (count < 0 || (count > 0 && header->vertexList == nullptr)) {
        writeFailed = true;
        return;
    }
    WriteBlock(header->vertexList, count, kVertexFileSize, WordVertexList, StoreVertex);
}

void QivFile::WriteCoordList(ObjectData* header)
{
    headerImage[WordCoordList] = Here();
    const int32_t count = header->coordCount;
    if (count < 0 || (count > 0 && header->coordList == nullptr)) {
        writeFailed = true;
        return;
    }
    WriteBlock(header->coordList, count, kCoordFileSize, WordCoordList,
               [this](uint8_t* out, const Coord& coord) {
                   StoreCoordValues(out, coord);
                   PutLE32(out + 16, DofRecordOffset(coord.dof));
               });
}

int32_t QivFile::WriteBeads(Bead* bead, ObjectData* header)
{
    return int32_t(WriteTree(TreeRecord::Bead, bead, header));
}

int32_t QivFile::WritePolygonChain(Bead* bead, ObjectData* header)
{
    return int32_t(WriteTree(TreeRecord::ChainBead, bead, header));
}

int32_t QivFile::WritePolygon(Polygon* polygon, ObjectData* header)
{
    return int32_t(WriteTree(TreeRecord::Polygon, polygon, header));
}

uint32_t QivFile::WriteTree(TreeRecord kind, void* record, ObjectData* header)
{
    if (record == nullptr)
        return 0;
    std::vector<TreeWriteStep> steps;
    steps.push_back({kind, record, 0, {0, 0, 0}});
    for (;;) {
        TreeRecord callKind;
        void* callRecord = nullptr;
        if (NextTreeCall(steps.back(), callKind, callRecord)) {
            // A null record has the offset 0, which the step already holds.
            if (callRecord != nullptr)
                steps.push_back({callKind, callRecord, 0, {0, 0, 0}});
            continue;
        }
        uint32_t offset = FinishTreeRecord(steps.back(), header);
        steps.pop_back();
        if (steps.empty())
            return offset;
        TreeWriteStep& caller = steps.back();
        caller.results[caller.stage - 1] = offset;
    }
}

// Runs the step's next stage: true with the record that must be written
// before the step can finish (its offset goes to results[stage - 1]; null
// for none), false when every stage has run.
bool QivFile::NextTreeCall(TreeWriteStep& step, TreeRecord& kind, void*& record)
{
    const int32_t stage = step.stage++;
    record = nullptr;
    switch (step.kind) {
    case TreeRecord::Bead: {
        Bead* bead = static_cast<Bead*>(step.record);
        if (stage == 0) {
            // The payload comes first, then the following siblings, then
            // the child subtree.
            switch (bead->type) {
            case BeadPolygon:
            case BeadBspNode:
                kind = TreeRecord::Polygon, record = bead->data.polygon;
                break;
            case BeadPolygonChain:
                kind = TreeRecord::ChainBead, record = bead->data.chain;
                break;
            case BeadLinkListA:
            case BeadLinkListB:
                kind = TreeRecord::LinkItem, record = bead->data.items;
                break;
            case BeadBox:
                if (bead->data.box != nullptr) {
                    step.results[0] = Here();
                    StoreBox(Reserve(kBoxFileSize), *bead->data.box);
                    delete bead->data.box;
                }
                break;
            case BeadSphere:
                if (bead->data.sphere != nullptr) {
                    step.results[0] = Here();
                    PutLEFloat(Reserve(kSphereFileSize), bead->data.sphere->radius);
                    delete bead->data.sphere;
                }
                break;
            case BeadBsp:
            case BeadMatrix:
                break;   // their payloads are not stored; the data word is 0
            default:
                step.results[0] = uint32_t(bead->data.index);   // a number, or 0
                break;
            }
            return true;
        }
        if (stage == 1)
            return kind = TreeRecord::Bead, record = bead->next, true;
        if (stage == 2)
            return kind = TreeRecord::Bead, record = bead->child, true;
        return false;
    }
    case TreeRecord::ChainBead: {
        // A bead of a polygon chain or a subface list carries its polygon;
        // a bead without one, or with any other payload, cannot be stored in
        // a chain (its data word is the offset of its polygon). A chain
        // bead's child list has no place in the file.
        Bead* bead = static_cast<Bead*>(step.record);
        if (stage == 0) {
            if ((bead->type == BeadPolygon || bead->type == BeadBspNode) && bead->data.polygon != nullptr)
                return kind = TreeRecord::Polygon, record = bead->data.polygon, true;
            writeFailed = true;
            return true;
        }
        if (stage == 1)
            return kind = TreeRecord::ChainBead, record = bead->next, true;
        return false;
    }
    case TreeRecord::Polygon:
        if (stage == 0)
            return kind = TreeRecord::ChainBead, record = static_cast<Polygon*>(step.record)->subface, true;
        return false;
    case TreeRecord::LinkItem: {
        BeadLinkItem* item = static_cast<BeadLinkItem*>(step.record);
        if (stage == 0)
            return kind = TreeRecord::ChainBead, record = item->bead, true;
        if (stage == 1)
            return kind = TreeRecord::LinkItem, record = item->next, true;
        if (stage == 2)
            return kind = TreeRecord::LinkItem, record = item->sublist, true;
        return false;
    }
    }
    return false;
}

// Writes the step's own record with the offsets its stages gave, frees it
// and gives its offset.
uint32_t QivFile::FinishTreeRecord(TreeWriteStep& step, ObjectData* header)
{
    const uint32_t at = Here();
    switch (step.kind) {
    case TreeRecord::Bead: {
        Bead* bead = static_cast<Bead*>(step.record);
        Put32(bead->type);
        Put32(step.results[0]);
        Put32(step.results[2]);   // child
        Put32(step.results[1]);   // next
        if (bead->type == BeadBsp)
            delete bead->data.plane;
        else if (bead->type == BeadMatrix)
            delete bead->data.matrix;
        delete bead;
        return at;
    }
    case TreeRecord::ChainBead: {
        Bead* bead = static_cast<Bead*>(step.record);
        Put32(bead->type);
        Put32(step.results[0]);
        Put32(0);                 // a chain bead has no children
        Put32(step.results[1]);
        // A child list the reader hung under a subface bead is not part of
        // the file; it is given back with the bead, and so is a payload that
        // no chain can store. The polygon and the next beads are written and
        // given back already.
        if (bead->type == BeadPolygon || bead->type == BeadBspNode)
            bead->data.polygon = nullptr;
        bead->next = nullptr;
        FreeBeadTree(bead);
        return at;
    }
    case TreeRecord::Polygon:
        return WritePolygonRecord(static_cast<Polygon*>(step.record), step.results[0], header);
    case TreeRecord::LinkItem: {
        BeadLinkItem* item = static_cast<BeadLinkItem*>(step.record);
        Put32(0);
        Put32(step.results[0]);   // the chain's first bead
        Put32(step.results[1]);   // next item
        Put32(step.results[2]);   // nested list
        delete item;
        return at;
    }
    }
    return at;
}

uint32_t QivFile::WritePolygonRecord(Polygon* polygon, uint32_t subface, ObjectData* header)
{
    const uint32_t at = Here();
    const int32_t n = polygon->cornerCount;
    if (n < 0)
        writeFailed = true;
    const int64_t references = n < 0 ? 0 : int64_t(n) + 1;
    uint8_t* out = Reserve(kPolygonFileHead - 4 + 4 * references);
    PutLE32(out + 0, uint32_t(polygon->type));
    PutLE32(out + 4, polygon->flags);
    PutLEFloat(out + 8, polygon->transparency);
    PutLE32(out + 12, uint32_t(polygon->colorIndex));
    for (int i = 0; i < 4; i++)
        PutLEFloat(out + 16 + 4 * i, polygon->plane[i]);
    PutLE32(out + 32, uint32_t(polygon->texture));
    PutLE32(out + 36, uint32_t(polygon->reserved));
    PutLE32(out + 40, subface);
    PutLE32(out + 44, uint32_t(n));
    StoreWords(out + 48, polygon->vertices, references);
    NoteDynamicPolygon(at, polygon, header);
    FreePolygon(polygon);
    return at;
}

void QivFile::NoteDynamicPolygon(uint32_t offset, const Polygon* polygon, const ObjectData* header)
{
    if ((polygon->flags & PolygonDynamicVertex) == 0 || polygon->cornerCount < 3)
        return;
    if (DynamicPolygonTable.count == MaxPolygonCount) {
        writeFailed = true;   // an entry would be lost
        return;
    }
    DynamicPolygonEntry& entry = DynamicPolygonTable.entries[DynamicPolygonTable.count++];
    entry.polygon = offset;
    for (int k = 0; k < 3; k++) {
        // A corner reference is its vertex-list index times 68.
        const uint32_t reference = uint32_t(polygon->vertices[k]);
        const uint32_t v = reference / kCornerReferenceScale;
        entry.corner[k] = 0;
        if (reference % kCornerReferenceScale != 0 || int64_t(v) >= header->vertexCount ||
            header->vertexList == nullptr) {
            writeFailed = true;
            continue;
        }
        const int32_t c = header->vertexList[v].coordIndex;
        if (c < 0 || c >= header->coordCount) {
            writeFailed = true;
            continue;
        }
        entry.corner[k] = uint32_t(c) * kCoordFileSize;
    }
}
