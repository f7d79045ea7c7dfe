// The tool chain from QIM files to the printed object list: HueLedger lists
// the colors of two levels of a signal tower, QIMtoQIV converts each level,
// ModelLedger registers the tower through an OpenFlight model whose
// level-of-detail records refer to the levels (and, with -s, the far level
// on its own), and LedgerShow prints what the QIV files gave the list.
#include <gtest/gtest.h>

#include "common/bytes.h"
#include "fltdump/tool_run.h"
#include "objectlist/lod_model_file.h"

namespace {

// Each section after a marker line.
std::string Qim(const std::vector<std::string>& sections)
{
    std::string text;
    for (const std::string& s : sections)
        text += "====\n" + s + "\n";
    return text;
}

// The near level: a base of 3 by 4 (radius 5), an arm on DOF 1, a lamp on
// switches 1 and 2, slot markers at (1, 2, 0) and (2.5, 0.5, 0) inside the
// base, a script of five variables (b[3] takes three) and two dynamic
// vertices.
std::string NearLevel()
{
    return Qim({
        "HeaderBead Vert V Bead TOP Anim tower.ans Dyna tower.dyn",
        "V VertexNum 0 Coor 0 0 0 VertexNum 1 Coor 3 0 0 VertexNum 2 Coor 3 4 0 VertexNum 3 Coor 0 4 0"
        " VertexNum 4 Coor 1 1 0 VertexNum 5 Coor 2 1 0 VertexNum 6 Coor 1 3 0"
        " VertexNum 7 Coor 1 2 0 VertexNum 8 Coor 1.5 2 0 VertexNum 9 Coor 1 2.5 0"
        " VertexNum 10 Coor 2.5 0.5 0 VertexNum 11 Coor 2.8 0.5 0 VertexNum 12 Coor 2.5 0.8 0 ZZZZ",
        "TOP Bead BASE Chil 0 Bead LAMP Chil LAMPS Bead LAMP2 Chil LAMPS2 Bead S1 Chil S1K Bead S2 Chil S2K"
        " Bead ARM Chil ARMK ZZZZ",
        "BASE Name base x Poly x 4 0 1 2 3 Colo 200 200 200 255 ZZZZ",
        "LAMP Name SW1 x Swit x x x 0x1",
        "LAMPS Bead ON Chil 0 Bead OFF Chil 0 ZZZZ",
        "ON Name on x Poly x 3 4 5 6 Colo 255 255 0 255 ZZZZ",
        "OFF Name off x Poly x 3 4 5 6 Colo 60 60 0 255 Tran 32768 ZZZZ",
        "LAMP2 Name SW2 x Swit x x x 0",
        "LAMPS2 Bead ON2 Chil 0 ZZZZ",
        "ON2 Name on2 x Poly x 3 4 5 6 Colo 255 255 0 255 ZZZZ",
        "S1 Name SLOT1 x Obje",
        "S1K Bead M1 Chil 0 ZZZZ",
        "M1 Name m1 x Poly x 3 7 8 9 Colo 200 200 200 255 ZZZZ",
        "S2 Name SLOT2 x Obje",
        "S2K Bead M2 Chil 0 ZZZZ",
        "M2 Name m2 x Poly x 3 10 11 12 Colo 200 200 200 255 ZZZZ",
        "ARM Name DOF1 x Degr Origin 1 1 0 PointXAxis 2 1 0 PointXYPlane 1 2 0 ZZZZ",
        "ARMK Bead ARMP Chil 0 ZZZZ",
        "ARMP Name arm x Poly x 3 4 5 6 Colo 0 0 255 255 ZZZZ",
    });
}

const char* const kScript = "ANSVAR { LONG a, b[3]; FLOAT c; }\n"
                            "ANSINIT { a = 1; }\n"
                            "ANSCODE { a++; SWITCHARRAY[0] = a; }\n";

// The far level: a wider base (5 by 12, radius 13) and one slot at (4, 4, 0).
std::string FarLevel()
{
    return Qim({
        "HeaderBead Vert V Bead TOP ZZZZ",
        "V VertexNum 0 Coor 0 0 0 VertexNum 1 Coor 5 0 0 VertexNum 2 Coor 5 12 0 VertexNum 3 Coor 0 12 0"
        " VertexNum 4 Coor 4 4 0 VertexNum 5 Coor 4.5 4 0 VertexNum 6 Coor 4 4.5 0 ZZZZ",
        "TOP Bead BASE Chil 0 Bead S1 Chil S1K ZZZZ",
        "BASE Name base x Poly x 4 0 1 2 3 Colo 90 90 90 255 ZZZZ",
        "S1 Name SLOT1 x Obje",
        "S1K Bead M1 Chil 0 ZZZZ",
        "M1 Name m1 x Poly x 3 4 5 6 Colo 90 90 90 255 ZZZZ",
    });
}

// A texture list without textures.
std::string NoTextures()
{
    std::string bytes;
    AppendLE32(bytes, 0);
    AppendLE32(bytes, 0xFFFFFFFFu);
    return bytes;
}

TEST(ToolChain, ConvertedLevelsReachThePrintedObjectList)
{
    TempDir dir;
    dir.Write("tower_hi.qim", NearLevel());
    dir.Write("tower.ans", kScript);
    dir.Write("tower.dyn", "0 base\n2 base\n-1\n");
    dir.Write("tower_lo.qim", FarLevel());
    dir.Write("texture.lst", NoTextures());

    ToolRun colors = RunTool(dir, "HueLedger", "color.lst");
    ASSERT_EQ(colors.status, 0) << colors.output;
    EXPECT_EQ(colors.output, "Registering tower_hi.qim color\nRegistering tower_lo.qim color\n");
    for (const char* level : {"tower_hi", "tower_lo"}) {
        SCOPED_TRACE(level);
        ToolRun c = RunTool(dir, "QIMtoQIV", level);
        EXPECT_EQ(c.status, 0);
        // Every color is found, and the script compiled without a word.
        EXPECT_EQ(c.output, "Converting file " + std::string(level) + ".QIM to " + level + ".QIV\n");
    }

    // The tower's levels are named by the base names of its references; the
    // far level is also registered alone, as a model without level records.
    dir.Write("tower.FLT", LodModelFile({{250.9, "parts/tower_hi.flt"}, {1200.0, "lods/far/tower_lo.flt"}}));
    dir.Write("tower_lo.FLT", LodModelFile({}));
    dir.Write("models.lst", "9 tower Signal tower, near and far\n");
    const std::string banner = "\nModelLedger v1.0 by Dravik\n\n";
    ToolRun list = RunTool(dir, "ModelLedger", "models.lst");
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.output, banner + "Processing file tower.FLT\nDone\n");
    ToolRun single = RunTool(dir, "ModelLedger", "tower_lo -s -i", "4\nFar tower\n");
    EXPECT_EQ(single.status, 0);
    EXPECT_EQ(single.output, banner +
                                 "Please enter Object ID --> Please enter Object Description --> "
                                 "Processing file tower_lo.FLT\nDone\n");

    // Object 9 takes the largest of each value over its levels: the far
    // level's radius, the near level's counts and its two slot centers.
    ToolRun show = RunTool(dir, "LedgerShow", "objects.lst");
    EXPECT_EQ(show.status, 0);
    EXPECT_EQ(show.output, "\nLedger Show v1.0 by Dravik\n\n"
                           "Object List:\n\n"
                           "Object ID: 4 (Far tower)\n"
                           "Radius: 13.000000\n"
                           "Total LOD, DOF, Switch, Slot, AnimVar, DynVertex: 1, 0, 0, 1, 0 0\n"
                           "LOD 0 (distance, flag, name): 0x7FFFFFFF, 0x00000000, tower_lo.QIV\n"
                           "Slot 0 Center (x, y, z) : 4.000000, 4.000000, 0.000000\n"
                           "\n"
                           "Object ID: 9 (Signal tower, near and far)\n"
                           "Radius: 13.000000\n"
                           "Total LOD, DOF, Switch, Slot, AnimVar, DynVertex: 2, 1, 2, 2, 5 2\n"
                           "LOD 0 (distance, flag, name): 0x000000FA, 0x00000000, tower_hi.QIV\n"
                           "LOD 1 (distance, flag, name): 0x000004B0, 0x00000000, tower_lo.QIV\n"
                           "Slot 0 Center (x, y, z) : 1.000000, 2.000000, 0.000000\n"
                           "Slot 1 Center (x, y, z) : 2.500000, 0.500000, 0.000000\n"
                           "\n");
}

}  // namespace
