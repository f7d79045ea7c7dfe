// QivFile: the QIV object file class. The converter writes one object with
// SaveQiv; the object registrar loads QIV files back with LoadQiv.
//
// The file keeps every reference as a byte offset from the start of the file
// (qiv/qiv_layout.h has the words and record sizes); in memory the same
// records hold real pointers.
//
// Writing consumes the object: every table that hangs from the header is
// freed right after it is written, so the object's memory shrinks as the file
// grows. The tables must therefore be allocated the way the writer frees
// them: the texture table, switch list, slot table, dynamic vertex table,
// vertex list, coord list, script block and DOF block with std::malloc or
// std::calloc (given back with std::free); beads, link items and the box,
// sphere, BSP plane and matrix payloads with NewRecord (delete); polygons
// with AllocatePolygon (FreePolygon). The header record itself stays with the
// caller; its table pointers are null afterwards.
//
// Loading reads the file whole and checks it before it trusts any word: the
// version 105, the stored size against the file's length, every offset and
// count (each record lies inside the file, on a word boundary, and shares no
// byte with another record, which also rules out loops and shared subtrees),
// and every reference between records: a DOF word names a record of the DOF
// block, a node link a node, the DOF links form trees, a script block
// pointer addresses the block's own arrays with room for its count, a vertex
// names a coord, a corner reference a vertex, a dynamic table entry coords
// and a polygon of the tree, and every bead of a polygon chain or subface
// list is a polygon bead that carries its polygon. A file that fails a
// check is refused with null. No walk recurses, so a long list or a deep
// tree costs no stack.
// An accepted file becomes the in-memory object the converter held before
// writing: the header, its tables, the bead tree, the DOF block and the
// script block as records with real pointers, all carved from one image that
// FreeQivImage gives back at once. The image does not depend on the QivFile
// object, which may load more files or be destroyed first.
//
// A loaded image differs from the object that was written in these words:
// fileSize (the file's length), version (105), flags bit 0x80, the dynamic
// polygon count and table (made by the writer), each DOF node's subtree
// (null), and each vertex's two run-time words: reserved[0] = coordIndex x 28
// and reserved[1] = 1 when the vertex has a normal (flag 0x01), else 0. A
// vertex keeps its coordIndex: a 32-bit word cannot hold the address of its
// coord, which is coordList + coordIndex (checked to lie in the coord list).
// BSP plane (type 3) and matrix (type 14) beads come back without payload:
// no file stores one. A count whose table word is 0 is kept as stored, with
// a null table; so is the dynamic polygon count of a file without a dynamic
// vertex table, whose dynamic polygon word is not read.
#pragma once
#include <cstdint>
#include <vector>

#include "common/handle_file.h"
#include "qim/geometry_tables.h"
#include "qim/object_data.h"

struct BeadLinkItem;
struct QivLoad;

// One dynamic polygon entry as the file stores it: the polygon's file
// offset, then the coord-list byte offsets of its first three corners.
struct DynamicPolygonEntry {
    uint32_t polygon;
    uint32_t corner[3];
};

// Filled while polygons are written: only polygons of the geometry tables'
// polygon table carry the dynamic vertex flag, so 5000 entries are enough
// for every object the converter reads (a save that would need more fails).
struct DynamicPolygonList {
    int32_t count;
    DynamicPolygonEntry entries[MaxPolygonCount];
};
extern DynamicPolygonList DynamicPolygonTable;

class QivFile {
public:
    QivFile() = default;
    // Closes the handles (read handle first); a loaded image stays with the
    // caller of LoadQiv.
    virtual ~QivFile();
    QivFile(const QivFile&) = delete;
    QivFile& operator=(const QivFile&) = delete;

    // Writes the object of header to fileName (binary) and frees its tables.
    // 0 when the file was written whole; 1 when it could not be created
    // (nothing is freed then), or when a write came up short or the object
    // holds something that no QIV file can store (a negative count, a
    // reference outside its block, an object past 2 GB, more dynamic
    // polygons than the table holds); the tables are freed in every case but
    // the first, and the file is then incomplete.
    int32_t SaveQiv(const char* fileName, ObjectData* header);

    // Steps of SaveQiv; each writes at the write offset.
    void WriteScriptBlock(ObjectData* header);
    void WriteDofBlock(ObjectData* header);
    // The file offset at which the bead (the first bead of the chain, the
    // polygon) was written; 0 for null. The bead tree is written post-order:
    // a bead's payload, then its following siblings, then its child subtree,
    // then the bead itself. A polygon's subface chain comes before it.
    int32_t WriteBeads(Bead* bead, ObjectData* header);
    int32_t WritePolygonChain(Bead* bead, ObjectData* header);
    int32_t WritePolygon(Polygon* polygon, ObjectData* header);

    // Loads fileName; null when it does not open, memory runs out, or it is
    // not a sound QIV file (above). textureFlag goes to TextureHook, called
    // once the file is accepted for each texture table entry that is not -1.
    ObjectData* LoadQiv(const char* fileName, int32_t textureFlag);

    HandleFile file;
    int32_t writeOffset = 0;              // file offset of the next byte written
    uint32_t headerImage[kObjectDataWords] = {};
    ObjectData* loadedImage = nullptr;    // the image LoadQiv made last; null after a refusal

private:
    // The bead tree is written by one loop over a list of pending records
    // (no recursion, however deep or long the tree): each step names the
    // next record it needs written first, and is finished once all of them
    // have their offsets.
    enum class TreeRecord { Bead, ChainBead, Polygon, LinkItem };
    struct TreeWriteStep;
    uint32_t WriteTree(TreeRecord kind, void* record, ObjectData* header);
    bool NextTreeCall(TreeWriteStep& step, TreeRecord& kind, void*& record);
    uint32_t FinishTreeRecord(TreeWriteStep& step, ObjectData* header);
    uint32_t WritePolygonRecord(Polygon* polygon, uint32_t subface, ObjectData* header);
    void NoteDynamicPolygon(uint32_t offset, const Polygon* polygon, const ObjectData* header);

    void FillHeaderImage(const ObjectData* header);
    template <class T, class Store>
    void WriteBlock(const T* table, int32_t count, int32_t recordSize, int32_t imageWord, Store store);
    void WriteVertexList(ObjectData* header);
    void WriteCoordList(ObjectData* header);
    uint32_t DofRecordOffset(const DofRecord* record);
    uint32_t Here() const { return uint32_t(writeOffset); }
    uint8_t* Reserve(int64_t bytes);
    void Put32(uint32_t word);
    void Flush();

    // Loader steps on the file being loaded; false refuses the file. Each
    // turns the stored offsets of its block into pointers to the records it
    // makes in the image. The bead tree is walked through a list of pending
    // records, without recursion.
    bool RelocateTables();
    bool RelocateScriptBlock();
    bool RelocateDofBlock();
    bool RelocateVertexLists();
    bool RelocateBeadTree();
    bool RelocateBeads(uint32_t offset, Bead** slot);
    bool RelocatePolygonChain(uint32_t offset, Bead** slot);
    bool RelocatePolygon(uint32_t offset, Polygon** slot);   // and its subfaces
    bool RelocateItemTree(uint32_t offset, BeadLinkItem** slot);
    bool RelocateDynamicTables();

    std::vector<uint8_t> pending;   // written bytes not yet handed to the file
    bool writeFailed = false;
    // The DOF block as it was in memory and where it went in the file, for
    // the coords' record words written after it.
    uintptr_t dofRecordsBegin = 0;
    int32_t dofRecordCount = 0;
    uint32_t dofRecordsOffset = 0;

    QivLoad* load = nullptr;        // the state of the load in progress
};

// Gives back everything LoadQiv made for one image; null is allowed.
void FreeQivImage(void* image);
