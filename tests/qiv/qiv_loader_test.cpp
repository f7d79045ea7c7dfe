// The QIV loader: objects written and loaded back, the words that differ,
// and the files it must refuse (damaged, hostile or cut short).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qim/texture_hook.h"
#include "qiv/qiv_file.h"
#include "qiv_objects.h"
#include "support/temp_dir.h"

namespace {

std::vector<int32_t> hookCalls;
void RecordHook(int32_t number, int32_t flag) { hookCalls.push_back(number * 10 + flag); }

// An object with every kind of table and bead: textures, switches, slots,
// dynamic vertices, a script block, two DOFs and a tree with polygons,
// subfaces, chains, item lists, boxes, spheres and numbered beads.
ObjectData* RichObject()
{
    ObjectData* h = NewHeader();
    h->flags = ObjectHasDofTree | ObjectHasSwitchList | ObjectHasSlotTable | ObjectHasDynamicVertices | 0x1000;
    h->texturesPerSet = 3;
    SetVertices(h, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 2}});
    h->vertexList[4].coordIndex = 1;
    h->vertexList[4].flags = VertexHasNormal | VertexDynamic;

    h->textureTableSize = 3;
    h->textureTable = NewTable<int32_t>(3);
    h->textureTable[0] = 3;
    h->textureTable[1] = -1;
    h->textureTable[2] = 0;
    h->switchCount = 2;
    h->switchList = NewTable<uint32_t>(2);
    h->switchList[0] = 7;
    h->switchList[1] = 0xffffffff;
    h->slotCount = 2;
    h->slotTable = NewTable<ObjectSlot>(2);
    h->slotTable[1].position[1] = 4.5f;
    for (int i = 0; i < 9; i += 4)
        h->slotTable[1].matrix[i] = 1.0f;
    h->dynamicVertexCount = 2;
    h->dynamicVertexTable = NewTable<DynamicVertex>(2);
    h->dynamicVertexTable[0] = {20, 1.0f, 0.0f, 0.0f};
    h->dynamicVertexTable[1] = {-1, 0.0f, 0.0f, 0.0f};
    h->scriptBlock = MakeScriptBlock(2, {7, 0xffffffff}, 2, 2, {{0, 5}, {1, 0x40000000}},
                                     {{58, 0}, {12, -3}, {58, 0}}, 1);

    h->dofCount = 2;
    h->dofBlock = MakeDofBlock(2);
    DofNode* nodes = h->dofBlock;
    DofRecord* records = DofBlockRecords(nodes, 2);
    for (int i = 0; i <= 2; i++) {
        nodes[i].record = &records[i];
        records[i].index = i;
        records[i].flags = i == 2 ? DofFrameNotIdentity : 0;
        records[i].origin[2] = 0.5f * float(i);
        records[i].matrixA[0] = records[i].matrixA[4] = records[i].matrixA[8] = 1.0f;
        records[i].frame[3] = -1.0f;
    }
    nodes[0].firstChild = &nodes[1];
    nodes[1].parent = &nodes[0];
    nodes[1].firstChild = &nodes[2];
    nodes[2].parent = &nodes[1];
    h->coordList[0].dof = &records[0];
    h->coordList[2].dof = &records[2];

    // group
    //   dof 1 { polygon with a subface, BSP node }, box, sphere, switch 1
    //   chain bead (type 7), item list (type 6), item list B (type 9, empty)
    //   slot 0, matrix, BSP plane, none
    Bead* subface = PolygonBead({1, 2, 3});
    subface->next = PolygonBead({3, 2});
    Bead* polygon = PolygonBead({0, 1, 2, 3}, PolygonTwoSided);
    polygon->data.polygon->subface = subface;
    Bead* bspNode = MakeBead(BeadBspNode, PolygonBead({4, 1, 2}, PolygonDynamicVertex));
    bspNode->data.polygon = MakePolygon({4, 2, 1}, PolygonDynamicVertex);
    polygon->next = bspNode;
    Bead* dof = IndexBead(BeadDof, 1, polygon);

    Bead* chain = MakeBead(BeadPolygonChain);
    chain->data.chain = PolygonBead({0, 1}, 0, PolygonBead({1, 2, 3}));
    Bead* items = MakeBead(BeadLinkListA);
    BeadLinkItem* first = NewRecord<BeadLinkItem>();
    first->bead = PolygonBead({2, 3, 0});
    first->sublist = NewRecord<BeadLinkItem>();
    first->sublist->bead = PolygonBead({3});
    first->next = NewRecord<BeadLinkItem>();
    items->data.items = first;
    Bead* emptyItems = MakeBead(BeadLinkListB);
    Bead* bsp = MakeBead(BeadBsp);
    bsp->data.plane = NewRecord<BspPlane>();
    Bead* matrix = MakeBead(BeadMatrix, nullptr, bsp);
    matrix->data.matrix = NewRecord<MatrixRecord>();
    bsp->next = MakeBead(BeadNone);

    dof->next = BoxBead(nullptr, SphereBead(3.0f, nullptr, IndexBead(BeadSwitch, 1)));
    dof->next->next->next->next = chain;
    chain->next = items;
    items->next = emptyItems;
    emptyItems->next = IndexBead(BeadSlot, 0, nullptr, matrix);
    h->beadRoot = MakeBead(BeadGroup, dof);
    return h;
}

class QivLoaderTest : public testing::Test {
protected:
    void TearDown() override
    {
        TextureHookProbe = nullptr;
        hookCalls.clear();
    }

    // Saves the object and deletes its header; gives the file's name.
    std::string Save(ObjectData* h, const std::string& name = "object.QIV")
    {
        QivFile qiv;
        std::string file = dir.File(name);
        EXPECT_EQ(qiv.SaveQiv(file.c_str(), h), 0);
        delete h;
        return file;
    }

    ObjectData* Load(const std::string& file, int32_t flag = 0)
    {
        QivFile qiv;
        return qiv.LoadQiv(file.c_str(), flag);
    }

    // Loads the bytes as a file.
    ObjectData* LoadBytes(const std::string& bytes) { return Load(dir.Write("bytes.QIV", bytes)); }

    TempDir dir;
};

TEST_F(QivLoaderTest, RoundTripKeepsEveryValue)
{
    ObjectData* h = RichObject();
    const std::string before = Describe(h);
    const uint32_t flags = h->flags;
    ObjectData* loaded = Load(Save(h));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Describe(loaded), before);
    EXPECT_EQ(loaded->version, kQivVersion);
    EXPECT_EQ(loaded->flags, flags | ObjectWritten);
    EXPECT_EQ(loaded->fileSize, int32_t(ReadBytes(dir.File("object.QIV")).size()));
    FreeQivImage(loaded);
}

TEST_F(QivLoaderTest, LoadedObjectIsLinked)
{
    ObjectData* loaded = Load(Save(RichObject()));
    ASSERT_NE(loaded, nullptr);
    // Vertices: coord index kept, run-time words filled.
    for (int32_t i = 0; i < loaded->vertexCount; i++) {
        const Vertex& v = loaded->vertexList[i];
        EXPECT_EQ(v.reserved[0], uint32_t(v.coordIndex) * 28);
        EXPECT_EQ(v.reserved[1], (v.flags & VertexHasNormal) ? 1u : 0u);
    }
    EXPECT_EQ(loaded->vertexList[4].coordIndex, 1);
    // DOF block: links and coord records inside it; subtrees null.
    DofNode* nodes = loaded->dofBlock;
    DofRecord* records = DofBlockRecords(nodes, 2);
    EXPECT_EQ(nodes[0].firstChild, &nodes[1]);
    EXPECT_EQ(nodes[2].parent, &nodes[1]);
    EXPECT_EQ(nodes[0].subtree, nullptr);
    EXPECT_EQ(loaded->coordList[2].dof, &records[2]);
    EXPECT_EQ(loaded->coordList[1].dof, nullptr);
    // Script block: the arrays follow its header as in a built block.
    const ScriptBlock* script = loaded->scriptBlock;
    EXPECT_EQ(reinterpret_cast<const char*>(script->dofArray), reinterpret_cast<const char*>(ScriptBlockWords(script)));
    EXPECT_EQ(script->codeEntry, script->code + 1);
    EXPECT_EQ(script->animVarCount, 2);
    // Dynamic polygons: the BSP node's polygon and its child's, corners
    // naming coords (vertex 4 shares coord 1).
    ASSERT_EQ(loaded->dynamicPolygonCount, 2);
    const Bead* bspNode = loaded->beadRoot->child->child->next;
    ASSERT_EQ(bspNode->type, uint32_t(BeadBspNode));
    const DynamicPolygon* dyn = loaded->dynamicPolygonTable;
    EXPECT_TRUE((dyn[0].polygon == bspNode->data.polygon && dyn[1].polygon == bspNode->child->data.polygon) ||
                (dyn[1].polygon == bspNode->data.polygon && dyn[0].polygon == bspNode->child->data.polygon));
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(dyn[i].corner[0], 20);
    FreeQivImage(loaded);
}

TEST_F(QivLoaderTest, TextureHookSkipsMinusOne)
{
    TextureHookProbe = RecordHook;
    ObjectData* loaded = Load(Save(RichObject()), 1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(hookCalls, (std::vector<int32_t>{31, 1}));
    FreeQivImage(loaded);
}

TEST_F(QivLoaderTest, ObjectWithoutTreeOrTables)
{
    ObjectData* h = NewHeader();
    const std::string before = Describe(h);
    ObjectData* loaded = Load(Save(h));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->beadRoot, nullptr);
    EXPECT_EQ(loaded->scriptBlock, nullptr);
    EXPECT_EQ(loaded->dynamicPolygonTable, nullptr);
    EXPECT_EQ(Describe(loaded), before);
    FreeQivImage(loaded);
    FreeQivImage(nullptr);
}

TEST_F(QivLoaderTest, OneQivFileLoadsSeveralImagesThatOutliveIt)
{
    std::string a = Save(RichObject(), "a.QIV");
    std::string b = Save(NewHeader(), "b.QIV");
    ObjectData* first;
    ObjectData* second;
    {
        QivFile qiv;
        first = qiv.LoadQiv(a.c_str(), 0);
        second = qiv.LoadQiv(b.c_str(), 0);
        EXPECT_EQ(qiv.loadedImage, second);
        EXPECT_EQ(qiv.LoadQiv(dir.File("none.QIV").c_str(), 0), nullptr);
        EXPECT_EQ(qiv.loadedImage, nullptr);
    }
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->slotTable[1].position[1], 4.5f);
    EXPECT_EQ(second->vertexCount, 0);
    FreeQivImage(first);
    FreeQivImage(second);
}

TEST_F(QivLoaderTest, LongListsAndDeepTreesLoad)
{
    constexpr int kBeads = 200000;
    ObjectData* h = NewHeader();
    Bead* list = nullptr;
    for (int i = 0; i < kBeads; i++)
        list = IndexBead(BeadSwitch, i, nullptr, list);
    Bead* deep = nullptr;
    for (int i = 0; i < kBeads; i++)
        deep = MakeBead(BeadGroup, deep);
    h->beadRoot = MakeBead(BeadGroup, deep, list);
    ObjectData* loaded = Load(Save(h));
    ASSERT_NE(loaded, nullptr);
    int length = 0, depth = 0;
    for (const Bead* b = loaded->beadRoot->next; b != nullptr; b = b->next, length++)
        EXPECT_EQ(b->data.index, kBeads - 1 - length);
    for (const Bead* b = loaded->beadRoot->child; b != nullptr; b = b->child)
        depth++;
    EXPECT_EQ(length, kBeads);
    EXPECT_EQ(depth, kBeads);
    FreeQivImage(loaded);
}

// ---- Files that must be refused -------------------------------------------

class QivRefusalTest : public QivLoaderTest {
protected:
    // The bytes of a written object, and where its records lie.
    void SetUp() override
    {
        ObjectData* h = NewHeader();
        SetVertices(h, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        h->dynamicVertexCount = 1;
        h->dynamicVertexTable = NewTable<DynamicVertex>(1);
        h->dynamicVertexTable[0].coordOffset = 20;
        h->scriptBlock = MakeScriptBlock(1, {}, 0, 0, {{0, 1}}, {{58, 0}, {58, 0}}, 1);
        h->dofCount = 1;
        h->dofBlock = MakeDofBlock(1);
        DofNode* nodes = h->dofBlock;
        nodes[0].record = DofBlockRecords(nodes, 1);
        nodes[1].record = nodes[0].record + 1;
        nodes[0].firstChild = &nodes[1];
        nodes[1].parent = &nodes[0];
        h->coordList[1].dof = nodes[1].record;
        // root group: child polygon bead (with a subface), next sphere bead
        Bead* face = PolygonBead({0, 1, 2}, PolygonDynamicVertex);
        face->data.polygon->subface = PolygonBead({2, 1, 0});
        h->beadRoot = MakeBead(BeadGroup, face, SphereBead(1.0f));
        good = ReadBytes(Save(h, "good.QIV"));

        script = FileWord(good, 4 * WordScriptBlock);
        dofs = FileWord(good, 4 * WordDofBlock);
        vertices = FileWord(good, 4 * WordVertexList);
        coords = FileWord(good, 4 * WordCoordList);
        root = FileWord(good, 4 * WordBeadRoot);
        dynamicPolygons = FileWord(good, 4 * WordDynamicPolygonTable);
        tree = coords + 3 * 20;
        // tree: sphere payload, sphere bead, subface polygon, subface bead,
        // polygon, polygon bead, group bead
        sphereBead = tree + 4;
        subfacePolygon = tree + 20;
        subfaceBead = subfacePolygon + 64;
        polygon = subfaceBead + 16;
        polygonBead = polygon + 64;
        ASSERT_EQ(root, polygonBead + 16);
        ASSERT_EQ(FileWord(good, sphereBead), uint32_t(BeadSphere));
        ASSERT_EQ(FileWord(good, subfaceBead + 4), subfacePolygon);
        ASSERT_EQ(FileWord(good, polygon + 40), subfaceBead);
        ASSERT_EQ(FileWord(good, polygonBead + 4), polygon);
        ASSERT_EQ(FileWord(good, dynamicPolygons), polygon);
        ASSERT_EQ(dofs + 2 * 252, vertices);
    }

    std::string With(uint32_t at, uint32_t value) const
    {
        std::string bytes = good;
        uint8_t* p = reinterpret_cast<uint8_t*>(bytes.data()) + at;
        PutLE32(p, value);
        return bytes;
    }

    // The bead at the offset made of the type, its data word 0.
    std::string WithTypeAndNoData(uint32_t bead, uint32_t type) const
    {
        std::string bytes = With(bead, type);
        PutLE32(reinterpret_cast<uint8_t*>(bytes.data()) + bead + 4, 0);
        return bytes;
    }

    static std::string WithoutDynamicPolygons(std::string bytes)
    {
        PutLE32(reinterpret_cast<uint8_t*>(bytes.data()) + 4 * WordDynamicPolygonCount, 0);
        return bytes;
    }

    std::string good;
    uint32_t script = 0, dofs = 0, vertices = 0, coords = 0, root = 0, dynamicPolygons = 0, tree = 0;
    uint32_t sphereBead = 0, subfacePolygon = 0, subfaceBead = 0, polygon = 0, polygonBead = 0;
};

TEST_F(QivRefusalTest, GoodFileLoads)
{
    // Also without its dynamic polygons, as the refusals of tree polygon
    // beads without a polygon need.
    ObjectData* without = LoadBytes(WithoutDynamicPolygons(good));
    EXPECT_NE(without, nullptr);
    FreeQivImage(without);
    ObjectData* loaded = LoadBytes(good);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->beadRoot->child->data.polygon->subface->data.polygon->vertices[0], 2 * 68);
    FreeQivImage(loaded);
}

TEST_F(QivRefusalTest, DamagedFilesAreRefused)
{
    const uint32_t size = uint32_t(good.size());
    struct Damage {
        const char* what;
        std::string bytes;
    };
    const Damage cases[] = {
        {"empty file", ""},
        {"three bytes", good.substr(0, 3)},
        {"header cut short", good.substr(0, 100)},
        {"file cut short", good.substr(0, size - 4)},
        {"trailing bytes", good + std::string(4, '\0')},
        {"stored size too large", With(0, size + 4)},
        {"stored size too small", With(0, size - 4)},
        {"version 100", With(4 * WordVersion, 100)},
        {"texture table outside", With(4 * WordTextureTable, size + 4)},
        {"switch list unaligned", With(4 * WordSwitchList, 130)},
        {"dynamic vertex table on the header", With(4 * WordDynamicVertexTable, 64)},
        {"dynamic vertex count negative", With(4 * WordDynamicVertexCount, 0xffffffff)},
        {"vertex count too large", With(4 * WordVertexCount, 1000)},
        {"vertex count negative", With(4 * WordVertexCount, 0x80000000)},
        {"coord list on the vertex list", With(4 * WordCoordList, vertices)},
        {"vertex names no coord", With(vertices + 28, 3)},
        {"coord record outside the DOF block", With(coords + 20 + 16, dofs + 2 * 20 + 2 * 232)},
        {"coord names a node", With(coords + 20 + 16, dofs)},
        {"DOF count too large", With(4 * WordDofCount, 500)},
        {"DOF node next to itself", With(dofs + 20 + 12, dofs + 20)},
        {"DOF node child loop", With(dofs + 20 + 16, dofs)},
        {"DOF parent loop", With(dofs + 8, dofs + 20)},
        {"DOF record word between records", With(dofs + 4, dofs + 40 + 4)},
        {"script block size past the file", With(script + 36, size)},
        {"script block size below its header", With(script + 36, 52)},
        {"script array outside the block", With(script + 4, script + 200)},
        {"script variables past the block", With(script + 16, 1000)},
        {"code entry before the code", With(script + 44, script + 56)},
        {"code entry inside an instruction", With(script + 44, FileWord(good, script + 40) + 4)},
        {"dynamic vertex names no coord", With(FileWord(good, 4 * WordDynamicVertexTable), 60)},
        {"dynamic vertex offset not a coord's", With(FileWord(good, 4 * WordDynamicVertexTable), 10)},
        {"root outside", With(4 * WordBeadRoot, size)},
        {"root inside a polygon", With(4 * WordBeadRoot, polygon + 4)},
        {"bead is its own child", With(root + 8, root)},
        {"bead next to an ancestor", With(sphereBead + 12, root)},
        {"subtree shared", With(sphereBead + 8, polygonBead)},
        {"polygon bead on the sphere", With(polygonBead + 4, tree)},
        {"corner count past the file", With(polygon + 44, 0x10000000)},
        {"corner count negative", With(polygon + 44, 0xffffffff)},
        {"corner not a vertex reference", With(polygon + 52, 69)},
        {"corner past the vertex list", With(polygon + 52, 3 * 68)},
        {"closing reference past the vertex list", With(polygon + 60, 3)},
        {"subface chain loops", With(subfaceBead + 12, subfaceBead)},
        {"subface bead of another type", With(subfaceBead, BeadBox)},
        // A subface bead without its polygon, as a group, untyped or slot
        // bead in a subface list used to be written.
        {"subface bead without its polygon", With(subfaceBead + 4, 0)},
        {"BSP node subface bead without its polygon", WithTypeAndNoData(subfaceBead, BeadBspNode)},
        {"group subface bead without a polygon", WithTypeAndNoData(subfaceBead, BeadGroup)},
        {"untyped subface bead without a polygon", WithTypeAndNoData(subfaceBead, BeadNone)},
        // In the tree too, a polygon bead or BSP node holds its polygon (the
        // dynamic polygon table, which names the polygon, left out).
        {"tree polygon bead without its polygon", WithoutDynamicPolygons(WithTypeAndNoData(polygonBead, BeadPolygon))},
        {"tree BSP node without its polygon", WithoutDynamicPolygons(WithTypeAndNoData(polygonBead, BeadBspNode))},
        {"sphere payload outside", With(sphereBead + 4, size)},
        {"dynamic polygon names no polygon", With(dynamicPolygons, subfaceBead)},
        {"dynamic polygon corner past the coords", With(dynamicPolygons + 4, 60)},
        {"dynamic polygon count too large", With(4 * WordDynamicPolygonCount, 2)},
    };
    for (const Damage& c : cases) {
        ObjectData* loaded = LoadBytes(c.bytes);
        EXPECT_EQ(loaded, nullptr) << c.what;
        FreeQivImage(loaded);
    }
}

// Without a dynamic vertex table the dynamic polygon words are not read.
TEST_F(QivRefusalTest, DynamicPolygonsNeedADynamicVertexTable)
{
    ObjectData* loaded = LoadBytes(With(4 * WordDynamicVertexTable, 0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->dynamicVertexTable, nullptr);
    EXPECT_EQ(loaded->dynamicPolygonTable, nullptr);
    EXPECT_EQ(loaded->dynamicPolygonCount, 1);
    FreeQivImage(loaded);
}

}  // namespace
