// Small QIM objects read through their header, vertex and texture sections
// and then their bead tree, for the bead reader's tests; and a short text
// form of a bead tree to compare whole trees in one line.
//
//   BeadRead b({"HeaderBead Vert V Bead TOP ZZZZ",
//               Vertices("V", {"Coor 0 0 0", "Coor 1 0 0", "Coor 0 1 0"}),
//               "TOP Bead A Chil 0 ZZZZ",
//               "A Name a x Poly x 3 0 1 2 ZZZZ"});
//   b.Read();                   // header, vertices, textures, then the beads
//   EXPECT_EQ(TreeText(b.root), "P0");
//
// The reader state is cleared when the fixture is made, and everything the
// read made (tree, dropped beads, DOF and slot records, polygon table) is
// freed when it goes.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qim/bead.h"
#include "qim/bead_reader.h"
#include "qim/qim_text.h"
#include "qim_fixture.h"

// A vertex section: one VertexNum entry before each vertex's fields.
inline std::string Vertices(const std::string& name, const std::vector<std::string>& vertices)
{
    std::string text = name;
    for (size_t i = 0; i < vertices.size(); i++)
        text += " VertexNum " + std::to_string(i) + " " + vertices[i];
    return text + " ZZZZ";
}

// One letter per bead type, then what tells beads of a type apart: G group,
// O object, N none, P polygon with its first corner, B BSP, D DOF, S switch
// and L slot with their index, X box, R sphere, M matrix. A child list
// follows in brackets, siblings are separated by blanks.
inline std::string TreeText(const Bead* bead)
{
    std::string text;
    for (; bead != nullptr; bead = bead->next) {
        if (!text.empty())
            text += " ";
        switch (bead->type) {
        case BeadGroup: text += "G"; break;
        case BeadObject: text += "O"; break;
        case BeadNone: text += "N"; break;
        case BeadPolygon:
            text += "P";
            if (bead->data.polygon->cornerCount > 0)
                text += std::to_string(bead->data.polygon->vertices[0]);
            break;
        case BeadBsp: text += "B"; break;
        case BeadDof: text += "D" + std::to_string(bead->data.index); break;
        case BeadSwitch: text += "S" + std::to_string(bead->data.index); break;
        case BeadSlot: text += "L" + std::to_string(bead->data.index); break;
        case BeadBox: text += "X"; break;
        case BeadSphere: text += "R"; break;
        case BeadMatrix: text += "M"; break;
        default: text += "?" + std::to_string(bead->type); break;
        }
        if (bead->child != nullptr)
            text += "[" + TreeText(bead->child) + "]";
    }
    return text;
}

class BeadRead {
public:
    // The color list holds color 0 unless told otherwise: the color of a
    // polygon without Colo.
    BeadRead(const std::vector<std::string>& sections, const std::vector<PackedColor>& colorList = {0})
        : reader(sections, colorList)
    {
        ClearBeadReaderState();
        for (uint32_t& value : SwitchValueTable)
            value = 0;
    }
    ~BeadRead()
    {
        FreeBeadTree(root);
        FreeDroppedBeads();
        FreeBeadReaderRecords();
        // The beads are gone: the polygon table must not free them again.
        for (int32_t i = 0; i < object().polygonCount; i++)
            PolygonTable[i] = {nullptr, 0};
        object().polygonCount = 0;
    }
    BeadRead(const BeadRead&) = delete;
    BeadRead& operator=(const BeadRead&) = delete;

    // The header, vertex and texture sections; their output is kept in out.
    void Prepare()
    {
        out += reader.Capture([&] {
            ASSERT_EQ(object().ReadHeaderBead(), 0);
            ASSERT_EQ(object().ReadVertexSection(), 0);
            object().ReadTextureSection(0);
        });
        prepared = true;
    }

    // The bead tree at the header's bead section (after Prepare, when that
    // has not run yet); its output is added to out.
    Bead* Read()
    {
        if (!prepared)
            Prepare();
        out += reader.Capture([&] {
            ASSERT_GE(object().beadSection, 0);
            object().qimText.Seek(object().beadSection, 0);
            root = object().ReadBead();
        });
        return root;
    }

    QimObject& object() { return reader.object; }
    ObjectData& header() { return *reader.object.header; }
    // The polygon of the polygon table's entry i.
    Polygon* TablePolygon(int32_t i) { return PolygonTable[i].bead->data.polygon; }

    QimReader reader;
    Bead* root = nullptr;
    std::string out;
    bool prepared = false;
};
