/*
 * Runs the built PolySpot and PolyPoints programs on small models put together in memory, and
 * compares their console text, exit status and output files with exact expected text. A test
 * builds a model, stores it with Model, starts a program with Tool and reads the result back with
 * Output; Console, Spot, Array and Crlf compose what should be there. The programs run inside the
 * fixture's temporary folder, so the file names in arguments and messages are relative. Runs
 * within one test share that folder, so an output has to be checked before the next run of the
 * same program replaces it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "polyextract/flt_model.h"
#include "support/temp_dir.h"

namespace {

// Console picks these lines by position, so a line added or moved here also shifts where the walk
// and read messages are expected.
const char* const kProgress[] = {"Reading data\n", "Processing data\n", "Building tree\n", "Processing Info\n",
                                 "Processing Bead Element\n", "Clean up\n", "Done\n"};

// The console of a successful run: the progress lines with `walk` printed
// while the output is written, and `read` while the records are read.
std::string Console(const std::string& walk = "", const std::string& read = "", bool colorTable = true)
{
    // The color table message belongs after the read messages and before "Building tree"; the
    // comparisons are exact, so this order is part of the test.
    return std::string(kProgress[0]) + kProgress[1] + read +
           (colorTable ? "" : "Error! Can not find Color Table Record\n") + kProgress[2] + kProgress[3] +
           kProgress[4] + walk + kProgress[5] + kProgress[6];
}

// Text as the output file holds it: every line end is CR LF.
std::string Crlf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // The text passed in must use bare line feeds: "a\n" becomes a, CR, LF, while a CR already
        // there would be doubled.
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

struct ToolRun {
    int status;
    std::string console;
};

class PolyTools : public testing::Test {
protected:
    // The arguments reach the shell unquoted, so a space separates two options and a name
    // containing one would need its own quotes.
    ToolRun Tool(const std::string& tool, const std::string& args)
    {
        std::string log = dir.File("console.txt");
        int status = RunCommand("cd '" + dir.path + "' && " GF_BINARY_DIR "/bin/" + tool + " " + args, log);
        std::string console = ReadBytes(log);
        // The log lies in the folder under test, so it is removed once read and leaves only the
        // models and what the tool wrote.
        std::filesystem::remove(log);
        return {status, console};
    }
    void Model(const FltModel& m, const std::string& name = "m.flt") { dir.Write(name, m.bytes()); }
    std::string Output(const std::string& name) { return ReadBytes(dir.File(name)); }
    bool Exists(const std::string& name) { return std::filesystem::exists(dir.File(name)); }

    // googletest makes a new fixture object for each test, so no test sees the files of another.
    TempDir dir;
};

// Header, color table and a palette of five vertices: offsets 8 (1, 2, 3),
// 48, 88, 128 and 168.
FltModel Base(int32_t revision = 1500)
{
    // Palette has to come before the vertices because it sets the offset they count from. Each
    // vertex here takes 40 bytes, and tests spell the offsets out as numbers, so a new vertex can
    // only go at the end.
    FltModel m;
    m.Header(revision).ColorTable(revision > 1500 ? 4232 : 2180).Palette();
    m.Vertex(1, 2, 3);
    m.Vertex(4, 5, 6);
    m.Vertex(7, 8, 9);
    m.Vertex(-1.5, 0.25, 10);
    m.Vertex(0, 0, 0);
    return m;
}
const std::vector<int32_t> kTri = {8, 48, 88};

// The expected position is X, minus Z, Y: the vertex (1, 2, 3) at offset 8 is written as 1, -3, 2.
// This fits only polygons whose vertex list begins with offset 8, or falls back to that vertex.
std::string Spot(const std::string& name) { return name + " = 1.000000, -3.000000, 2.000000\n"; }

// The three vertices of kTri with the same change of axes, so (4, 5, 6) gives 4, -6, 5. The last
// row has no comma.
std::string Array(const std::string& name)
{
    return "GLvertex " + name +
           "[] = {\n"
           "\t{ 1.000000, -3.000000, 2.000000 },\n"
           "\t{ 4.000000, -6.000000, 5.000000 },\n"
           "\t{ 7.000000, -9.000000, 8.000000 }\n"
           "};\n";
}

TEST_F(PolyTools, UsageWithoutArguments)
{
    const char* usage =
        "\n%s v1.0 by Dravik\n\n"
        "Usage: %s fltfile [options]\n"
        "options:\n"
        "-ffilename    --> Filename consisting of the polygon name\n"
        "-nPolygonname --> Polygon to get the %s from\n"
        "-w            --> Display warning when structure size is different\n";
    for (auto [tool, word] : {std::pair{"PolySpot", "location"}, std::pair{"PolyPoints", "coordinate"}}) {
        // snprintf cuts what does not fit, so a usage text grown beyond 511 characters needs a
        // larger buffer or the comparison fails.
        char expected[512];
        std::snprintf(expected, sizeof expected, usage, tool, tool, word);
        ToolRun r = Tool(tool, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.console, expected);
    }
}

TEST_F(PolyTools, WritesChosenPolygonsInWalkOrder)
{
    // Walk order: a polygon, its children, the rest of its list, then its
    // subfaces: so S1 comes after Q and its subface T after S2.
    FltModel m = Base();
    m.Push().Group("g").Push().Face("WIN1", kTri).PushSubface().Face("S1", kTri).PushSubface().Face("T", kTri)
        .PopSubface().Face("S2", kTri).PopSubface().Face("Q", kTri).Face("WINDOW", kTri).Face("win1", kTri)
        .Face("AB", kTri).Face("BA", kTri).Pop().Pop();
    Model(m);
    // One name on each line, a last line without a line end, and no names at all. An empty name
    // file chooses no polygon, whereas leaving the option out chooses all of them.
    dir.Write("ab.txt", "A\nB\n");
    dir.Write("a.txt", "A");
    dir.Write("none.txt", "");
    struct Case {
        const char* args;
        // A given name matches the start of a polygon name, with case: WIN takes WIN1 and WINDOW
        // but not win1, and A takes AB but not BA. Names from -f and -n add up, and the output
        // keeps walk order whatever the order of the options.
        std::vector<std::string> names;
    } cases[] = {
        {"", {"WIN1", "Q", "WINDOW", "win1", "AB", "BA", "S1", "S2", "T"}},
        {"-nWIN", {"WIN1", "WINDOW"}},
        {"-NWIN", {"WIN1", "WINDOW"}},        // either case
        {"-nQ -nWIN", {"WIN1", "WINDOW"}},    // the later one counts
        {"-fab.txt", {"AB", "BA"}},
        {"-Fab.txt", {"AB", "BA"}},
        {"-fnone.txt", {}},
        {"-fa.txt -nWIN", {"WIN1", "WINDOW", "AB"}},
        {"-n -f", {"WIN1", "Q", "WINDOW", "win1", "AB", "BA", "S1", "S2", "T"}},   // empty: not given
        {"-x nWIN", {"WIN1", "Q", "WINDOW", "win1", "AB", "BA", "S1", "S2", "T"}}, // ignored
    };
    for (const Case& c : cases) {
        std::string spots, arrays;
        // Every face uses kTri, so the entries differ only in name and the test shows purely which
        // polygons were chosen and in what order.
        for (const std::string& n : c.names) {
            spots += Spot(n);
            arrays += Array(n);
        }
        ToolRun r = Tool("PolySpot", std::string("m.flt ") + c.args);
        EXPECT_EQ(r.status, 0) << c.args;
        EXPECT_EQ(r.console, Console()) << c.args;
        // The output of the previous case is still in the folder, so a run that chooses nothing
        // has to replace it with an empty file.
        EXPECT_EQ(Output("m.LOC"), Crlf(spots)) << c.args;
        // Here the model is named without its ending, which must lead to the same m.flt.
        r = Tool("PolyPoints", std::string("m ") + c.args);
        EXPECT_EQ(r.status, 0) << c.args;
        EXPECT_EQ(Output("m.C"), Crlf(arrays)) << c.args;
    }
}

TEST_F(PolyTools, LongIdNamesThePolygon)
{
    FltModel m = Base();
    // Offset 48 comes first in the list, so the expected spot is (4, 5, 6) written as 4, -6, 5:
    // the first vertex listed counts, not the lowest offset.
    m.Group("g").Push().LongFace("p1", "first_polygon_long_name", {48, 8, 88}).Pop();
    Model(m);
    EXPECT_EQ(Tool("PolySpot", "m.flt -nfirst").status, 0);
    EXPECT_EQ(Output("m.LOC"), Crlf("first_polygon_long_name = 4.000000, -6.000000, 5.000000\n"));
    // With a long ID present the short one no longer matches. A name that chooses nothing is still
    // a successful run with an empty output.
    EXPECT_EQ(Tool("PolySpot", "m.flt -np1").status, 0);
    EXPECT_EQ(Output("m.LOC"), "");
}

TEST_F(PolyTools, VertexListsOfEverySize)
{
    FltModel m = Base();
    m.Group("g").Push();
    // Lists of 0, 1, 2 and 4 vertices lie on both sides of the two minimums: PolySpot needs one
    // vertex, PolyPoints three.
    m.Face("none", {}).Face("one", {128}).Face("two", {8, 48}).Face("quad", {8, 48, 88, 128});
    m.Polygon("bare");                                          // no vertex list: nothing, silently
    m.Polygon("wrong").Push().Group("x").VertexList(kTri).Pop();   // list not the first child
    m.Pop();
    Model(m);
    ToolRun r = Tool("PolySpot", "m.flt");
    EXPECT_EQ(r.console, Console("Error! Polygon none must have at least 1 vertex\n"
                                 "Error! Can not find VertexList record\n"));
    EXPECT_EQ(Output("m.LOC"),
              Crlf("one = -1.500000, -10.000000, 0.250000\n" + Spot("two") + Spot("quad")));
    r = Tool("PolyPoints", "m.flt");
    EXPECT_EQ(r.console, Console("Error! Polygon none must have at least 3 vertices\n"
                                 "Error! Polygon one must have at least 3 vertices\n"
                                 "Error! Polygon two must have at least 3 vertices\n"
                                 "Error! Can not find VertexList record\n"));
    EXPECT_EQ(Output("m.C"), Crlf(Array("quad")));   // only the first three of a quad
}

TEST_F(PolyTools, OffsetsWithoutAVertex)
{
    FltModel m = Base();
    // Offset 12 falls inside the first vertex record, which covers bytes 8 to 47. The fallback to
    // the first vertex makes the result equal to Spot.
    m.Face("p", {12, 48, 88});
    Model(m);
    ToolRun r = Tool("PolySpot", "m.flt");
    EXPECT_EQ(r.console, Console("Warning! Polygon p names vertex offset 12, where no vertex begins; the first "
                                 "vertex is used\n"));
    EXPECT_EQ(Output("m.LOC"), Crlf(Spot("p")));

    FltModel empty;
    // Without a palette there is no first vertex to fall back on, so the polygon is reported as an
    // error and left out.
    empty.Header().ColorTable().Face("p", kTri);
    Model(empty);
    r = Tool("PolyPoints", "m.flt");
    EXPECT_EQ(r.console, Console("Error! Polygon p names vertex offset 8, but the model has no vertices\n"));
    EXPECT_EQ(Output("m.C"), "");
}

TEST_F(PolyTools, EmptyInputGivesAnEmptyOutput)
{
    // A model of zero bytes is accepted: the color table message appears, yet the status stays 0
    // and the output file is created.
    Model(FltModel());
    ToolRun r = Tool("PolySpot", "m");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.console, Console("", "", false));
    EXPECT_TRUE(Exists("m.LOC"));
    EXPECT_EQ(Output("m.LOC"), "");
}

TEST_F(PolyTools, NewLayoutsAndSizeWarnings)
{
    // Revision 1570: polygons of 76 bytes and vertices with normal of 52
    // match the new sizes; an old 64-byte polygon gets a warning with -w.
    FltModel m;
    m.Header(1570, 272).ColorTable(4232).Palette();
    // At 52 bytes each, the vertices begin at 8, 60 and 112; the old 48-byte size would put them
    // at 8, 56 and 104.
    m.Vertex(1, 2, 3, 69, 52);
    m.Vertex(4, 5, 6, 69, 52);
    m.Vertex(7, 8, 9, 69, 52);
    m.Polygon("new", 76).Push().VertexList({8, 60, 112}).Pop();
    m.Polygon("old", 64).Push().VertexList({8, 60, 112}).Pop();
    Model(m);
    ToolRun r = Tool("PolyPoints", "m.flt -w");
    EXPECT_EQ(r.status, 0);
    // The warning comes while records are read, hence the second argument. Only the 64-byte
    // polygon causes it (76 - 64 = 12), and it is still written like the other.
    EXPECT_EQ(r.console, Console("", "Warning! Structure OPCODE_POLYGON is 12 bytes bigger (76-64)\n"));
    EXPECT_EQ(Output("m.C"), Crlf(Array("new") + Array("old")));
    r = Tool("PolyPoints", "m.flt");
    EXPECT_EQ(r.console, Console());
}

TEST_F(PolyTools, OptionsBeforeTheFileNameAreTheFileName)
{
    // The first argument is the file name even when it looks like an option, so "-np" opens
    // -np.FLT. No m.flt exists here, so the run could not succeed by reading that instead.
    Model(Base().Face("p", kTri), "-np.FLT");
    ToolRun r = Tool("PolySpot", "-np m.flt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Output("-np.LOC"), Crlf(Spot("p")));
}

TEST_F(PolyTools, FailuresEndWithStatus1AndKeepEarlierOutput)
{
    Model(Base().Face("p", kTri));
    dir.Write("m.LOC", "earlier");
    std::string longArg(76, 'a');   // 76 + ".FLT" is 80 characters
    FltModel badHeader;
    // A header of 12 bytes ends before the revision word at byte 12, which is why at least 16 are
    // demanded.
    badHeader.Header(1500, 12).ColorTable().Face("p", kTri);
    Model(badHeader, "short.flt");
    FltModel cut = Base();
    // Two bytes are half of a record's four-byte head. The explicit length is needed because the
    // first byte is NUL, which would otherwise end the string at once.
    cut.Face("p", kTri).Raw(std::string("\0\2", 2));
    Model(cut, "cut.flt");
    std::filesystem::create_directory(dir.File("names"));
    std::filesystem::create_directory(dir.File("adir.FLT"));
    // If a pipe could not be made, its case would only test a name that does not exist, so the
    // test stops here.
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0666), 0);
    ASSERT_EQ(::mkfifo(dir.File("fifo.FLT").c_str(), 0666), 0);
    struct Case {
        std::string args;
        // The progress lines show how far a run got: none for a bad argument or a file that does
        // not open, one for a bad header, two for a model cut short.
        std::string console;
    } cases[] = {
        {"missing.flt", "Can not open input file missing.FLT\n"},
        {"nodir/m.flt", "Can not open input file nodir/m.FLT\n"},
        {"m.flt -fmissing.txt", "Can not open input file missing.txt\n"},
        // A name file or model that is not a file does not open (a pipe
        // without a writer does not block).
        {"m.flt -fnames", "Can not open input file names\n"},
        {"m.flt -ffifo", "Can not open input file fifo\n"},
        {"m.flt -f/dev/zero", "Can not open input file /dev/zero\n"},
        {"adir", "Can not open input file adir.FLT\n"},
        {"fifo", "Can not open input file fifo.FLT\n"},
        {longArg, "File name " + longArg + ".FLT is too long (at most 79 characters)\n"},
        {"m.flt -n" + std::string(80, 'n'), "Polygon name " + std::string(80, 'n') +
                                                " is too long (at most 79 characters)\n"},
        {"short.flt", "Reading data\nError! Header record length 12 is out of range (16 to 32767)\n"},
        {"cut.flt", "Reading data\nProcessing data\n\nThe file ends inside the head of a record\n"},
    };
    for (const Case& c : cases) {
        for (const char* tool : {"PolySpot", "PolyPoints"}) {
            ToolRun r = Tool(tool, c.args);
            EXPECT_EQ(r.status, 1) << tool << " " << c.args;
            EXPECT_EQ(r.console, c.console) << tool << " " << c.args;
        }
    }
    // Nothing replaced and no temporary file left behind.
    EXPECT_EQ(Output("m.LOC"), "earlier");
    EXPECT_FALSE(Exists("short.LOC"));
    EXPECT_FALSE(Exists("cut.LOC"));
    int files = 0;
    // This looks for names that go on after ".LOC.", so m.LOC itself is not counted.
    for (auto& e : std::filesystem::directory_iterator(dir.path))
        files += e.path().filename().string().find(".LOC.") != std::string::npos;
    EXPECT_EQ(files, 0);

    // An output name that cannot be written: said before anything is read.
    std::filesystem::create_directory(dir.File("m.C"));
    ToolRun r = Tool("PolyPoints", "m.flt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, "Can not open output file m.C\n");
}

TEST_F(PolyTools, OverlongNamesAndLinesAreSkipped)
{
    FltModel m = Base();
    m.LongFace("p1", std::string(1100, 'L'), kTri);
    m.LongFace("p2", std::string(1023, 'K'), kTri);   // fits the name, not the line
    // After the name, a line takes 33 more characters including its line feed, so 990 gives
    // exactly 1023, while the 1023-character name of p2 gives 1056.
    m.LongFace("p3", std::string(990, 'J'), kTri);    // fits both
    Model(m);
    ToolRun r = Tool("PolySpot", "m.flt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.console, Console("Error! Polygon name " + std::string(40, 'L') +
                                 "... is longer than 1023 characters\n"
                                 "Error! Output line of polygon " + std::string(40, 'K') +
                                 " is longer than 1023 characters\n"));
    EXPECT_EQ(Output("m.LOC"), Crlf(Spot(std::string(990, 'J'))));
}

TEST_F(PolyTools, OutputGetsTheUsualPermissions)
{
    Model(Base().Face("p", kTri));
    ASSERT_EQ(Tool("PolySpot", "m.flt").status, 0);
    struct stat st;
    ASSERT_EQ(stat(dir.File("m.LOC").c_str(), &st), 0);
    // The mask can only be read by setting it, so it is put back at once. With a mask of 022 the
    // expected mode is 0644.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

}  // namespace
