// The loading half of QivFile: reads a QIV file whole, checks it and builds
// the in-memory object from it.
//
// Nothing of the file is trusted before it is checked. Every record the
// header or another record names is claimed word by word in a map of the
// file: it must lie inside the file, start on a word boundary and share no
// byte with a record claimed before. So a loop, a subtree reached twice or an
// offset into the middle of another record refuses the file, and the work
// and the image stay in proportion to the file's length.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "animscript/script_block.h"
#include "common/bytes.h"
#include "qim/dof_records.h"
#include "qim/texture_hook.h"
#include "qiv/qiv_file.h"
#include "qiv/qiv_layout.h"
#include "qiv/qiv_records.h"

namespace {

// The image is a list of zero-filled chunks. The first chunk starts with
// this header and the ObjectData follows it at once, so the image's address
// leads back to the chunks.
struct ImageChunk {
    ImageChunk* next;
    size_t size;    // bytes after the head
    size_t used;
};
constexpr size_t kChunkHead = 32;
static_assert(sizeof(ImageChunk) <= kChunkHead, "the head holds the chunk record");
constexpr size_t kMinChunk = 1 << 16;

ImageChunk* ChunkOf(void* image)
{
    return reinterpret_cast<ImageChunk*>(static_cast<char*>(image) - kChunkHead);
}

// The node links of a DOF block, as node indices (-1 for none), must form
// trees: no node is reached twice along next and firstChild, none lies on a
// loop of them, and no parent chain loops.
bool DofLinksAreTrees(const std::vector<int32_t>& next, const std::vector<int32_t>& child,
                      const std::vector<int32_t>& parent)
{
    const size_t n = next.size();
    std::vector<uint8_t> reached(n, 0);
    for (size_t i = 0; i < n; i++)
        for (int32_t t : {next[i], child[i]})
            if (t >= 0) {
                if (reached[size_t(t)])
                    return false;
                reached[size_t(t)] = 1;
            }
    // With at most one way into each node, the nodes on a loop are those
    // that no walk from an unreached node meets.
    std::vector<uint8_t> seen(n, 0);
    std::vector<int32_t> stack;
    for (size_t r = 0; r < n; r++) {
        if (reached[r])
            continue;
        stack.push_back(int32_t(r));
        while (!stack.empty()) {
            int32_t k = stack.back();
            stack.pop_back();
            seen[size_t(k)] = 1;
            if (next[size_t(k)] >= 0)
                stack.push_back(next[size_t(k)]);
            if (child[size_t(k)] >= 0)
                stack.push_back(child[size_t(k)]);
        }
    }
    for (size_t i = 0; i < n; i++)
        if (!seen[i])
            return false;
    // 0: not yet followed; 1: on the chain being followed; 2: its chain ends.
    std::vector<uint8_t> state(n, 0);
    std::vector<int32_t> chain;
    for (size_t i = 0; i < n; i++) {
        chain.clear();
        int32_t k = int32_t(i);
        while (k >= 0 && state[size_t(k)] == 0) {
            state[size_t(k)] = 1;
            chain.push_back(k);
            k = parent[size_t(k)];
        }
        if (k >= 0 && state[size_t(k)] == 1)
            return false;
        for (int32_t c : chain)
            state[size_t(c)] = 2;
    }
    return true;
}

}  // namespace

// The state of one load.
struct QivLoad {
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    std::vector<uint64_t> claimed;   // one bit per word of the file
    ImageChunk* first = nullptr;
    ImageChunk* last = nullptr;
    ObjectData* image = nullptr;

    // Where the DOF block lies in the file and in the image.
    uint32_t dofAt = 0;
    int64_t dofEntries = 0;
    DofNode* nodes = nullptr;
    DofRecord* records = nullptr;

    enum class WorkKind : uint8_t { Bead, ChainBead, LinkItem };
    struct Work {
        WorkKind kind;
        uint32_t offset;
        void* slot;       // Bead** or BeadLinkItem**
    };
    std::vector<Work> work;

    // The polygons of the tree by file offset, for the dynamic polygon table.
    bool notePolygons = false;
    std::unordered_map<uint32_t, Polygon*> polygons;

    uint32_t Word(uint32_t offset) const { return GetLE32(bytes + offset); }

    // Takes bytes bytes at offset for one record: inside the file, on a word
    // boundary, and not part of any record taken before.
    bool Claim(uint32_t offset, int64_t length)
    {
        if (offset % 4 != 0 || length < 0 || length % 4 != 0 || int64_t(offset) + length > int64_t(size))
            return false;
        for (uint32_t w = offset / 4, end = uint32_t((int64_t(offset) + length) / 4); w < end; w++) {
            uint64_t bit = uint64_t(1) << (w % 64);
            if (claimed[w / 64] & bit)
                return false;
            claimed[w / 64] |= bit;
        }
        return true;
    }

    // Zero-filled image memory, aligned for any record; null when memory
    // runs out. The records made in it are plain records, whose zero bytes
    // are their empty state.
    void* Allocate(size_t bytes)
    {
        bytes = (bytes + 7) & ~size_t(7);
        if (last == nullptr || last->size - last->used < bytes) {
            // The first chunk is sized for the whole object of an ordinary
            // file: no in-memory record is more than twice its file size.
            size_t want = first == nullptr ? 2 * size_t(size) + 4096 : kMinChunk;
            if (want < bytes)
                want = bytes;
            auto* chunk = static_cast<ImageChunk*>(std::calloc(1, kChunkHead + want));
            if (chunk == nullptr)
                return nullptr;
            chunk->size = want;
            if (last != nullptr)
                last->next = chunk;
            else
                first = chunk;
            last = chunk;
        }
        void* at = reinterpret_cast<char*>(last) + kChunkHead + last->used;
        last->used += bytes;
        return at;
    }

    template <class T>
    T* New(int64_t count = 1)
    {
        if (count < 0 || uint64_t(count) > SIZE_MAX / sizeof(T) / 2)
            return nullptr;
        return static_cast<T*>(Allocate(size_t(count) * sizeof(T)));
    }

    // Claims the fileSize bytes of one record at offset and makes its
    // in-memory record in *slot; null when either fails.
    template <class T>
    T* Take(uint32_t offset, int64_t fileSize, T** slot)
    {
        if (!Claim(offset, fileSize))
            return nullptr;
        T* record = New<T>();
        if (record != nullptr)
            *slot = record;
        return record;
    }

    // A stored offset of a table of count records of recordSize bytes: 0
    // gives no table; otherwise the table is claimed and made.
    template <class T, class LoadRecord>
    bool Table(uint32_t offset, int32_t count, int32_t recordSize, T*& table, LoadRecord loadRecord)
    {
        table = nullptr;
        if (offset == 0)
            return true;
        if (count < 0 || !Claim(offset, int64_t(count) * recordSize))
            return false;
        table = New<T>(count);
        if (table == nullptr)
            return false;
        for (int32_t i = 0; i < count; i++)
            loadRecord(bytes + offset + int64_t(i) * recordSize, table[i]);
        return true;
    }

    // A coord-list byte offset (of a dynamic table) names a coord.
    bool IsCoordOffset(uint32_t offset) const
    {
        return offset % kCoordFileSize == 0 && int64_t(offset / kCoordFileSize) < image->coordCount;
    }
};

void FreeQivImage(void* image)
{
    if (image == nullptr)
        return;
    for (ImageChunk* chunk = ChunkOf(image); chunk != nullptr;) {
        ImageChunk* next = chunk->next;
        std::free(chunk);
        chunk = next;
    }
}

namespace {

// The whole file, or null when it cannot be read whole. A file shorter than
// its header holds no object.
std::unique_ptr<uint8_t[]> ReadWholeFile(HandleFile& file, uint32_t& size)
{
    const int32_t length = file.SeekRead(0, 2);
    if (length < kObjectDataSize || file.SeekRead(0, 0) != 0)
        return nullptr;
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size_t(length)]);
    if (!bytes || file.Read(bytes.get(), length) != length)
        return nullptr;
    size = uint32_t(length);
    return bytes;
}

}  // namespace

ObjectData* QivFile::LoadQiv(const char* fileName, int32_t textureFlag)
{
    loadedImage = nullptr;
    if (file.OpenRead(fileName) == 0)
        return nullptr;
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = ReadWholeFile(file, size);
    file.Close(0);
    if (!bytes)
        return nullptr;

    // The two words the format itself checks: the version, and the size,
    // which must be the file's length.
    if (int32_t(GetLE32(bytes.get() + 4 * WordVersion)) != kQivVersion ||
        GetLE32(bytes.get() + 4 * WordFileSize) != size)
        return nullptr;

    QivLoad state;
    state.bytes = bytes.get();
    state.size = size;
    bool loaded = false;
    load = &state;
    try {
        state.claimed.assign((size / 4 + 63) / 64, 0);
        state.image = state.New<ObjectData>();
        loaded = state.image != nullptr && state.Claim(0, kObjectDataSize) && RelocateTables() &&
                 RelocateScriptBlock() && RelocateDofBlock() && RelocateVertexLists() &&
                 RelocateBeadTree() && RelocateDynamicTables();
    } catch (const std::bad_alloc&) {
        loaded = false;   // a working table could not be had
    }
    load = nullptr;
    if (!loaded) {
        if (state.first != nullptr)
            FreeQivImage(reinterpret_cast<char*>(state.first) + kChunkHead);
        return nullptr;
    }

    ObjectData* object = state.image;
    if (object->textureTable != nullptr)
        for (int32_t i = 0; i < object->textureTableSize; i++)
            if (object->textureTable[i] != -1)
                TextureHook(object->textureTable[i], textureFlag);
    return loadedImage = object;
}

// The header's values and the tables that hold values only: texture table,
// switch list, slot table and dynamic vertex table.
bool QivFile::RelocateTables()
{
    QivLoad& s = *load;
    ObjectData& h = *s.image;
    auto word = [&](int32_t w) { return s.Word(uint32_t(4 * w)); };
    h.fileSize = int32_t(word(WordFileSize));
    h.headerSize = int32_t(word(WordHeaderSize));
    h.version = int32_t(word(WordVersion));
    h.flags = word(WordFlags);
    h.vertexCount = int32_t(word(WordVertexCount));
    h.coordCount = int32_t(word(WordCoordCount));
    h.textureTableSize = int32_t(word(WordTextureTableSize));
    h.dofCount = int32_t(word(WordDofCount));
    h.switchCount = int32_t(word(WordSwitchCount));
    h.slotCount = int32_t(word(WordSlotCount));
    h.textureSetCount = int32_t(word(WordTextureSetCount));
    h.texturesPerSet = int32_t(word(WordTexturesPerSet));
    for (int i = 0; i < 3; i++) {
        h.boxMin[i] = BitsFloat(word(WordBoxMin + i));
        h.boxMax[i] = BitsFloat(word(WordBoxMax + i));
    }
    h.radius = BitsFloat(word(WordRadius));
    h.dynamicVertexCount = int32_t(word(WordDynamicVertexCount));
    h.dynamicPolygonCount = int32_t(word(WordDynamicPolygonCount));
    h.reserved = int32_t(word(WordReserved));

    auto loadWord = [](const uint8_t* in, auto& value) { LoadWords(in, &value, 1); };
    if (!s.Table(word(WordTextureTable), h.textureTableSize, 4, h.textureTable, loadWord) ||
        !s.Table(word(WordSwitchList), h.switchCount, 4, h.switchList, loadWord) ||
        !s.Table(word(WordSlotTable), h.slotCount, kSlotFileSize, h.slotTable, LoadSlot) ||
        !s.Table(word(WordDynamicVertexTable), h.dynamicVertexCount, kDynamicVertexFileSize,
                 h.dynamicVertexTable, LoadDynamicVertex))
        return false;
    // A dynamic vertex table is read once the coord count is known
    // (RelocateDynamicTables); its offsets name coords.
    return true;
}

// The script block: its header words, then its arrays as they stand. Every
// pointer word must address the block's own arrays, with room for the
// entries its count gives.
bool QivFile::RelocateScriptBlock()
{
    QivLoad& s = *load;
    const uint32_t at = s.Word(4 * WordScriptBlock);
    if (at == 0)
        return true;
    if (int64_t(at) + kScriptBlockHeaderSize > s.size || at % 4 != 0)
        return false;
    const int32_t size = int32_t(s.Word(at + kScriptBlockSizeByte));
    if (size < kScriptBlockHeaderSize || size % 4 != 0 || !s.Claim(at, size))
        return false;
    const int64_t arrayBytes = size - kScriptBlockHeaderSize;
    void* memory = s.Allocate(sizeof(ScriptBlock) + size_t(arrayBytes));
    if (memory == nullptr)
        return false;
    auto* block = static_cast<ScriptBlock*>(memory);
    char* arrays = reinterpret_cast<char*>(block + 1);
    LoadWords(s.bytes + at + kScriptBlockHeaderSize, arrays, arrayBytes / 4);

    auto count = [&](int32_t byte) { return int32_t(s.Word(at + uint32_t(byte))); };
    // The address of the array at the stored offset, with room for bytes
    // bytes; null for 0. ok turns false for an offset outside the arrays.
    bool ok = true;
    auto pointer = [&](int32_t byte, int64_t bytes) -> char* {
        const uint32_t stored = s.Word(at + uint32_t(byte));
        if (stored == 0)
            return nullptr;
        const int64_t rel = int64_t(stored) - at - kScriptBlockHeaderSize;
        if (stored < at || rel < 0 || rel % 4 != 0 || bytes < 0 || rel + bytes > arrayBytes) {
            ok = false;
            return nullptr;
        }
        return arrays + rel;
    };
    block->dofCount = count(0);
    block->dofArray = reinterpret_cast<int32_t*>(pointer(4, 8 * int64_t(block->dofCount)));
    block->switchCount = count(8);
    block->switchArray = reinterpret_cast<uint32_t*>(pointer(12, 4 * int64_t(block->switchCount)));
    block->animVarCount = count(16);
    block->animVars = reinterpret_cast<VariableSlot*>(pointer(20, 8 * int64_t(block->animVarCount)));
    block->slotCount = count(24);
    block->slotArray = reinterpret_cast<int32_t*>(pointer(28, 4 * int64_t(block->slotCount)));
    block->reserved = count(32);
    block->blockSize = size;
    // The code has no count of its own: it runs to the end of the block,
    // and its entry point lies on one of its instructions.
    char* code = pointer(40, 0);
    char* entry = pointer(44, 0);
    if (entry != nullptr && (code == nullptr || entry < code || (entry - code) % sizeof(CodeEntry) != 0))
        ok = false;
    block->code = reinterpret_cast<CodeEntry*>(code);
    block->codeEntry = reinterpret_cast<CodeEntry*>(entry);
    block->dynVertexCount = count(48);
    block->dynVertexArray = reinterpret_cast<int32_t*>(pointer(52, 16 * int64_t(block->dynVertexCount)));
    s.image->scriptBlock = block;
    return ok;
}

// The DOF block: every record, parent, next and first-child word names a
// record or a node of the same block, and the node links form trees. The
// subtree words are the converter's own and stay null.
bool QivFile::RelocateDofBlock()
{
    QivLoad& s = *load;
    ObjectData& h = *s.image;
    const uint32_t at = s.Word(4 * WordDofBlock);
    if (at == 0)
        return true;
    if (h.dofCount < 0)
        return false;
    const int64_t entries = int64_t(h.dofCount) + 1;
    if (!s.Claim(at, entries * kDofEntryFileSize))
        return false;
    void* memory = s.Allocate(DofBlockBytes(h.dofCount));
    if (memory == nullptr)
        return false;
    auto* nodes = static_cast<DofNode*>(memory);
    DofRecord* records = DofBlockRecords(nodes, h.dofCount);
    const uint32_t recordsAt = at + uint32_t(entries * kDofNodeFileSize);
    s.dofAt = at;
    s.dofEntries = entries;
    s.nodes = nodes;
    s.records = records;

    // The index of the node at a stored offset; -1 for 0, -2 for an offset
    // that names no node.
    auto nodeIndex = [&](uint32_t stored) -> int32_t {
        if (stored == 0)
            return -1;
        if (stored < at || (stored - at) % kDofNodeFileSize != 0 || (stored - at) / kDofNodeFileSize >= entries)
            return -2;
        return int32_t((stored - at) / kDofNodeFileSize);
    };
    const size_t n = static_cast<size_t>(entries);
    std::vector<int32_t> parent(n), next(n), child(n);
    for (int64_t i = 0; i < entries; i++) {
        const uint32_t node = at + uint32_t(i * kDofNodeFileSize);
        const uint32_t record = s.Word(node + 4);
        if (record != 0) {
            if (record < recordsAt || (record - recordsAt) % kDofRecordFileSize != 0 ||
                (record - recordsAt) / kDofRecordFileSize >= entries)
                return false;
            nodes[i].record = records + (record - recordsAt) / kDofRecordFileSize;
        }
        parent[size_t(i)] = nodeIndex(s.Word(node + 8));
        next[size_t(i)] = nodeIndex(s.Word(node + 12));
        child[size_t(i)] = nodeIndex(s.Word(node + 16));
        if (parent[size_t(i)] == -2 || next[size_t(i)] == -2 || child[size_t(i)] == -2)
            return false;
        auto link = [&](int32_t k) { return k < 0 ? nullptr : nodes + k; };
        nodes[i].parent = link(parent[size_t(i)]);
        nodes[i].next = link(next[size_t(i)]);
        nodes[i].firstChild = link(child[size_t(i)]);
    }
    for (int64_t i = 0; i < entries; i++)
        LoadDofRecord(s.bytes + recordsAt + i * kDofRecordFileSize, records[i]);
    h.dofBlock = nodes;
    return DofLinksAreTrees(next, child, parent);
}

// The vertex and coord lists, always present: each coord's DOF word names a
// record of the DOF block, each vertex's coord index a coord, and the
// vertices get their run-time words.
bool QivFile::RelocateVertexLists()
{
    QivLoad& s = *load;
    ObjectData& h = *s.image;
    const uint32_t vertexAt = s.Word(4 * WordVertexList), coordAt = s.Word(4 * WordCoordList);
    if (h.vertexCount < 0 || h.coordCount < 0 ||
        !s.Claim(vertexAt, int64_t(h.vertexCount) * kVertexFileSize) ||
        !s.Claim(coordAt, int64_t(h.coordCount) * kCoordFileSize))
        return false;
    h.vertexList = s.New<Vertex>(h.vertexCount);
    h.coordList = s.New<Coord>(h.coordCount);
    if (h.vertexList == nullptr || h.coordList == nullptr)
        return false;

    const uint32_t recordsAt = s.dofAt + uint32_t(s.dofEntries * kDofNodeFileSize);
    for (int32_t i = 0; i < h.coordCount; i++) {
        const uint32_t at = coordAt + uint32_t(i) * kCoordFileSize;
        Coord& coord = h.coordList[i];
        LoadCoordValues(s.bytes + at, coord);
        const uint32_t record = s.Word(at + 16);
        if (record == 0)
            continue;
        if (s.records == nullptr || record < recordsAt || (record - recordsAt) % kDofRecordFileSize != 0 ||
            (record - recordsAt) / kDofRecordFileSize >= s.dofEntries)
            return false;
        coord.dof = s.records + (record - recordsAt) / kDofRecordFileSize;
    }
    for (int32_t i = 0; i < h.vertexCount; i++) {
        Vertex& vertex = h.vertexList[i];
        LoadVertex(s.bytes + vertexAt + uint32_t(i) * kVertexFileSize, vertex);
        const int32_t c = vertex.coordIndex;
        if (c < 0 || c >= h.coordCount)
            return false;
        vertex.reserved[0] = uint32_t(c) * kVertexRunTimeScale;
        vertex.reserved[1] = (vertex.flags & VertexHasNormal) ? 1 : 0;
    }
    return true;
}

bool QivFile::RelocateBeadTree()
{
    QivLoad& s = *load;
    ObjectData& h = *s.image;
    s.notePolygons = s.Word(4 * WordDynamicVertexTable) != 0 && s.Word(4 * WordDynamicPolygonTable) != 0;
    const uint32_t root = s.Word(4 * WordBeadRoot);
    if (root != 0)
        s.work.push_back({QivLoad::WorkKind::Bead, root, &h.beadRoot});
    while (!s.work.empty()) {
        QivLoad::Work w = s.work.back();
        s.work.pop_back();
        bool ok = false;
        switch (w.kind) {
        case QivLoad::WorkKind::Bead:
            ok = RelocateBeads(w.offset, static_cast<Bead**>(w.slot));
            break;
        case QivLoad::WorkKind::ChainBead:
            ok = RelocatePolygonChain(w.offset, static_cast<Bead**>(w.slot));
            break;
        case QivLoad::WorkKind::LinkItem:
            ok = RelocateItemTree(w.offset, static_cast<BeadLinkItem**>(w.slot));
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

// One bead of the tree; its payload is made at once, the beads and items it
// names are left on the work list.
bool QivFile::RelocateBeads(uint32_t offset, Bead** slot)
{
    QivLoad& s = *load;
    Bead* bead = s.Take(offset, kBeadFileSize, slot);
    if (bead == nullptr)
        return false;
    bead->type = s.Word(offset);
    const uint32_t data = s.Word(offset + 4), child = s.Word(offset + 8), next = s.Word(offset + 12);
    switch (bead->type) {
    case BeadPolygon:
    case BeadBspNode:
        // A polygon bead or BSP node always holds its polygon: a walker of
        // the tree takes the payload of these types for one.
        if (data == 0 || !RelocatePolygon(data, &bead->data.polygon))
            return false;
        break;
    case BeadPolygonChain:
        if (data != 0)
            s.work.push_back({QivLoad::WorkKind::ChainBead, data, &bead->data.chain});
        break;
    case BeadLinkListA:
    case BeadLinkListB:
        if (data != 0)
            s.work.push_back({QivLoad::WorkKind::LinkItem, data, &bead->data.items});
        break;
    case BeadBox:
        if (data != 0) {
            if (s.Take(data, kBoxFileSize, &bead->data.box) == nullptr)
                return false;
            LoadBox(s.bytes + data, *bead->data.box);
        }
        break;
    case BeadSphere:
        if (data != 0) {
            if (s.Take(data, kSphereFileSize, &bead->data.sphere) == nullptr)
                return false;
            bead->data.sphere->radius = GetLEFloat(s.bytes + data);
        }
        break;
    case BeadBsp:
    case BeadMatrix:
        break;   // no payload is stored for them
    default:
        bead->data.index = int32_t(data);   // a number, or 0
        break;
    }
    if (next != 0)
        s.work.push_back({QivLoad::WorkKind::Bead, next, &bead->next});
    if (child != 0)
        s.work.push_back({QivLoad::WorkKind::Bead, child, &bead->child});
    return true;
}

// One bead of a polygon chain or a subface list: its polygon, and the next
// bead of the chain. Its child word is not part of the format.
bool QivFile::RelocatePolygonChain(uint32_t offset, Bead** slot)
{
    QivLoad& s = *load;
    Bead* bead = s.Take(offset, kBeadFileSize, slot);
    if (bead == nullptr)
        return false;
    bead->type = s.Word(offset);
    const uint32_t data = s.Word(offset + 4), next = s.Word(offset + 12);
    // Every bead of a chain is a polygon bead holding its polygon: a walker
    // that goes by the type would take another payload for a polygon, and
    // one that draws the chain would meet a polygon bead without polygon.
    if (bead->type != BeadPolygon && bead->type != BeadBspNode)
        return false;
    if (data == 0 || !RelocatePolygon(data, &bead->data.polygon))
        return false;
    if (next != 0)
        s.work.push_back({QivLoad::WorkKind::ChainBead, next, &bead->next});
    return true;
}

// One polygon. Its corner references must name vertices of the vertex list
// (index times 68), the closing reference a vertex or 0.
bool QivFile::RelocatePolygon(uint32_t offset, Polygon** slot)
{
    QivLoad& s = *load;
    ObjectData& h = *s.image;
    if (offset % 4 != 0 || int64_t(offset) + kPolygonFileHead > s.size)
        return false;
    const int32_t n = int32_t(s.Word(offset + 4 * kPolygonCornerWord));
    if (n < 0 || !s.Claim(offset, kPolygonFileHead + 4 * int64_t(n)))
        return false;
    auto* polygon = static_cast<Polygon*>(s.Allocate(offsetof(Polygon, vertices) + (size_t(n) + 1) * sizeof(int32_t)));
    if (polygon == nullptr)
        return false;
    const uint8_t* in = s.bytes + offset;
    polygon->type = int32_t(GetLE32(in));
    polygon->flags = GetLE32(in + 4);
    polygon->transparency = GetLEFloat(in + 8);
    polygon->colorIndex = int32_t(GetLE32(in + 12));
    for (int i = 0; i < 4; i++)
        polygon->plane[i] = GetLEFloat(in + 16 + 4 * i);
    polygon->texture = int32_t(GetLE32(in + 32));
    polygon->reserved = int32_t(GetLE32(in + 36));
    polygon->cornerCount = n;
    LoadWords(in + 48, polygon->vertices, int64_t(n) + 1);
    for (int32_t k = 0; k < n; k++) {
        const uint32_t reference = uint32_t(polygon->vertices[k]);
        if (reference % kCornerReferenceScale != 0 || int64_t(reference / kCornerReferenceScale) >= h.vertexCount)
            return false;
    }
    const uint32_t closing = uint32_t(polygon->vertices[n]);
    if (closing != 0 && int64_t(closing) >= h.vertexCount)
        return false;
    *slot = polygon;
    if (s.notePolygons)
        s.polygons[offset] = polygon;
    const uint32_t subface = GetLE32(in + 40);
    if (subface != 0)
        s.work.push_back({QivLoad::WorkKind::ChainBead, subface, &polygon->subface});
    return true;
}

// One item of the item lists of bead types 6 and 9, stored as {0, the first
// bead of a polygon chain, the next item, the first item of a nested list}.
bool QivFile::RelocateItemTree(uint32_t offset, BeadLinkItem** slot)
{
    QivLoad& s = *load;
    BeadLinkItem* item = s.Take(offset, kLinkItemFileSize, slot);
    if (item == nullptr)
        return false;
    const uint32_t chain = s.Word(offset + 4), next = s.Word(offset + 8), sublist = s.Word(offset + 12);
    if (chain != 0)
        s.work.push_back({QivLoad::WorkKind::ChainBead, chain, &item->bead});
    if (next != 0)
        s.work.push_back({QivLoad::WorkKind::LinkItem, next, &item->next});
    if (sublist != 0)
        s.work.push_back({QivLoad::WorkKind::LinkItem, sublist, &item->sublist});
    return true;
}

// The coord offsets of the dynamic vertex table, and the dynamic polygon
// table, which is part of an object only with a dynamic vertex table: each
// entry names a polygon of the tree and three coords.
bool QivFile::RelocateDynamicTables()
{
    QivLoad& s = *load;
    ObjectData& h = *s.image;
    if (h.dynamicVertexTable == nullptr)
        return true;
    for (int32_t i = 0; i < h.dynamicVertexCount; i++) {
        const int32_t offset = h.dynamicVertexTable[i].coordOffset;
        if (offset != -1 && (offset < 0 || !s.IsCoordOffset(uint32_t(offset))))
            return false;
    }
    const uint32_t at = s.Word(4 * WordDynamicPolygonTable);
    if (at == 0)
        return true;
    const int32_t count = h.dynamicPolygonCount;
    if (count < 0 || !s.Claim(at, int64_t(count) * kDynamicPolygonFileSize))
        return false;
    h.dynamicPolygonTable = s.New<DynamicPolygon>(count);
    if (h.dynamicPolygonTable == nullptr)
        return false;
    for (int32_t i = 0; i < count; i++) {
        const uint32_t entry = at + uint32_t(i) * kDynamicPolygonFileSize;
        auto found = s.polygons.find(s.Word(entry));
        if (found == s.polygons.end())
            return false;
        DynamicPolygon& polygon = h.dynamicPolygonTable[i];
        polygon.polygon = found->second;
        for (int k = 0; k < 3; k++) {
            const uint32_t corner = s.Word(entry + 4 + 4 * uint32_t(k));
            if (!s.IsCoordOffset(corner))
                return false;
            polygon.corner[k] = int32_t(corner);
        }
    }
    return true;
}

QivFile::~QivFile()
{
    file.Close(0);
    file.Close(1);
}
