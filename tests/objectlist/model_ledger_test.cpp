// ModelLedger runs over models, level files and lists of a scratch folder.
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

#include "fltdump/tool_run.h"
#include "objectlist/list_bytes.h"
#include "objectlist/model_files.h"
#include "qim/object_data.h"
#include "support/as_user.h"

namespace {

const std::string kBanner = "\nModelLedger v1.0 by Dravik\n\n";

// tank: two levels named by their references; jeep: no level records.
class ModelLedgerTest : public testing::Test {
protected:
    // Every test starts with both models and their level files in a fresh folder. The references
    // name a folder, lods, but the level files lie beside the models, because the registrar keeps
    // only the base name and looks for it with the extension QIV.
    void SetUp() override
    {
        dir.Write("tank.FLT", LodModel()
                                  .Group()
                                  .Push()
                                  .Lod(500.7)
                                  .Push()
                                  .Ref("lods/tank_hi.flt")
                                  .Pop()
                                  .Lod(2000.0)
                                  .Push()
                                  .Ref("lods/tank_lo.flt")
                                  .Pop()
                                  .Pop()
                                  .b.bytes);
        // These are the figures of HeavyTank, which the registered object must carry. The second
        // level differs in radius, DOFs, variables and slot center, so an object filled from it
        // would not compare equal.
        LevelSpec hi{15.5f, 3, 1, 4, 0, {{1, 2, 3}}};
        LevelSpec lo{10.0f, 1, 1, 2, 0, {{9, 9, 9}}};
        ASSERT_TRUE(WriteLevelQiv(dir.File("tank_hi.QIV"), hi));
        ASSERT_TRUE(WriteLevelQiv(dir.File("tank_lo.QIV"), lo));
        dir.Write("jeep.FLT", LodModel().Group().b.bytes);
        // Two dynamic vertices and no other counts, so that the one total the tank leaves at zero
        // is covered as well.
        ASSERT_TRUE(WriteLevelQiv(dir.File("jeep.QIV"), LevelSpec{4.25f, 0, 0, 0, 2}));
    }

    // The record expected for tank.FLT; only the id and the description come from the model list
    // or the console.
    ObjectSpec Tank(int32_t id, const std::string& description)
    {
        ObjectSpec o = HeavyTank();
        o.id = id;
        o.description = description;
        return o;
    }
    // The record expected for jeep.FLT. A model without level records is its own single level, at
    // the largest int32 distance.
    ObjectSpec Jeep(int32_t id, const std::string& description)
    {
        ObjectSpec o{id, description, 4.25f};
        o.dynVertexCount = 2;
        o.lods = {{2147483647, 0, "jeep.QIV"}};
        return o;
    }

    ToolRun Run(const std::string& args, const std::string& input = "") { return RunTool(dir, "ModelLedger", args, input); }
    std::string List(const std::string& name = "objects.lst") { return ReadBytes(dir.File(name)); }
    // A set, because the order in which a folder is listed is not fixed and the comparisons need
    // one.
    std::set<std::string> Files()
    {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path))
            names.insert(e.path().filename().string());
        return names;
    }

    TempDir dir;
};

// The models are processed in the order of their lines, 12 before 3, but stored by id. The line
// for the jeep has nothing after the model name and gets the default description. The limit is 12
// + 1 = 13.
TEST_F(ModelLedgerTest, RegistersEveryModelInIdOrder)
{
    dir.Write("models.txt", "12 tank Heavy tank\n3 jeep\n");
    ToolRun r = Run("models.txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, kBanner + "Processing file tank.FLT\nProcessing file jeep.FLT\nDone\n");
    EXPECT_EQ(List(), ListBytes(13, {Jeep(3, "No Description"), Tank(12, "Heavy tank")}));
}

// Option letters work in either case, the last -o wins, and arguments the tool does not know are
// passed over. The first argument is always the model list, so a leading -i is taken for a file
// name. Inserting into a list that does not exist starts a new one.
TEST_F(ModelLedgerTest, OptionsNameTheListAndInsertIntoIt)
{
    dir.Write("models.txt", "12 tank Heavy tank\n");
    std::string old = ListBytes(31, {Jeep(30, "old jeep")});
    struct Case {
        const char* args;
        const char* written;     // the list that gets the objects, or ""
        std::string bytes;
        std::string message;     // the output after the banner
    } cases[] = {
        {"models.txt -Oout.lst -I", "out.lst", ListBytes(31, {Tank(12, "Heavy tank"), Jeep(30, "old jeep")}),
         "Processing file tank.FLT\nDone\n"},
        {"models.txt -oout.lst", "out.lst", ListBytes(13, {Tank(12, "Heavy tank")}), "Processing file tank.FLT\nDone\n"},
        {"models.txt -oa.lst -q other -Oout.lst", "out.lst", ListBytes(13, {Tank(12, "Heavy tank")}),
         "Processing file tank.FLT\nDone\n"},
        {"models.txt -i -oabsent.lst", "absent.lst", ListBytes(13, {Tank(12, "Heavy tank")}),
         "Processing file tank.FLT\nDone\n"},
        {"-i models.txt", "", "", "Can not open input file -i\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // Put back for each case: without -i the old jeep has to disappear from the list, with -i
        // it has to stay and keep the limit at 31.
        dir.Write("out.lst", old);
        std::remove(dir.File("absent.lst").c_str());
        ToolRun r = Run(c.args);
        EXPECT_EQ(r.output, kBanner + c.message);
        EXPECT_EQ(r.status, *c.written ? 0 : 1);
        if (*c.written) {
            EXPECT_EQ(List(c.written), c.bytes);
        }
        // Neither the default list nor the one named by an overridden -o may be created along the
        // way.
        EXPECT_FALSE(std::filesystem::exists(dir.File("objects.lst")));
        EXPECT_FALSE(std::filesystem::exists(dir.File("a.lst")));
    }
}

// With -i the objects already in the list count too: adding 5 to a list that ends at 9 keeps the
// limit at 10, adding 12 raises it to 13. Without -i the old objects are dropped, so ids 4 and 2
// give 5. The limit does not go below 1, which a lone id of -5 and a model list of blank lines
// both show.
TEST_F(ModelLedgerTest, IdLimitIsOneMoreThanTheHighestId)
{
    std::string old = ListBytes(10, {Jeep(3, "three"), Jeep(9, "nine")});
    struct Case {
        std::string models;
        bool insert;
        std::string bytes;
    } cases[] = {
        {"5 tank t\n", true, ListBytes(10, {Jeep(3, "three"), Tank(5, "t"), Jeep(9, "nine")})},
        {"12 tank t\n", true, ListBytes(13, {Jeep(3, "three"), Jeep(9, "nine"), Tank(12, "t")})},
        {"", true, old},
        {"4 tank t\n2 jeep j\n", false, ListBytes(5, {Jeep(2, "j"), Tank(4, "t")})},
        {"-5 tank t\n", false, ListBytes(1, {Tank(-5, "t")})},
        {"\n\n", false, ListBytes(1, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.models);
        dir.Write("objects.lst", old);
        dir.Write("models.txt", c.models);
        ToolRun r = Run(c.insert ? "models.txt -i" : "models.txt");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(List(), c.bytes);
    }
    // An empty list is only the limit word and the end mark.
    EXPECT_EQ(ListBytes(1, {}).size(), 8u);
}

// The id ends at white space, so the description may follow on the same line or the next. Blanks
// before it are dropped and those after it are kept. An empty line or the end of the input gives
// the default description.
TEST_F(ModelLedgerTest, SingleModelAsksForIdAndDescription)
{
    const std::string prompts = "Please enter Object ID --> Please enter Object Description --> ";
    struct Case {
        const char* typed;
        std::string description;
    } cases[] = {
        {"7\nTurret\n", "Turret"},
        {"7 Turret\n", "Turret"},
        {"  7\n\n", "No Description"},
        {"7", "No Description"},
        {"7\n   Turret two  \n", "Turret two  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Removed so that a list left by the case before can not pass for this one's result.
        std::remove(dir.File("objects.lst").c_str());
        ToolRun r = Run("tank -s", c.typed);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.output, kBanner + prompts + "Processing file tank.FLT\nDone\n");
        EXPECT_EQ(List(), ListBytes(8, {Tank(7, c.description)}));
    }
    // The model name is taken as given: its extension is replaced.
    ToolRun r = Run("jeep.flt -S", "2 light\n");
    // The loop left a list holding the tank. Without -i it is replaced, and the limit falls from 8
    // to 3.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, kBanner + prompts + "Processing file jeep.FLT\nDone\n");
    EXPECT_EQ(List(), ListBytes(3, {Jeep(2, "light")}));
}

// Each case must end with status 1, the exact message, the old list byte for byte and no
// additional file. Where a message follows a "Processing file" line, the run had already
// registered or started a model, so the list may be written only after every model has succeeded.
TEST_F(ModelLedgerTest, FailuresLeaveTheOldListAsItWas)
{
    // A level that no reference follows has an empty name, so the file looked for is just ".QIV".
    dir.Write("noref.FLT", LodModel().Lod(100).b.bytes);
    dir.Write("gone.FLT", LodModel().Lod(100).Ref("x/gone.flt").b.bytes);
    dir.Write("bad.FLT", LodModel().Group().b.bytes);
    std::string bad = ReadBytes(dir.File("jeep.QIV"));
    bad[8] = 100;   // the version word
    dir.Write("bad.QIV", bad);
    // Serves two cases: as a list that can not be opened for writing, and as a model list that is
    // not a file.
    std::filesystem::create_directory(dir.File("folder.lst"));
    // Inputs that are not files: a folder as model list, model and level
    // file, a pipe (it must not block) and a device.
    std::filesystem::create_directory(dir.File("dirmodel.FLT"));
    // Reached through the reference in dirlev.FLT, whose base name becomes dirlevel.QIV.
    std::filesystem::create_directory(dir.File("dirlevel.QIV"));
    dir.Write("dirlev.FLT", LodModel().Lod(100).Ref("x/dirlevel.flt").b.bytes);
    ASSERT_EQ(::mkfifo(dir.File("fifo.txt").c_str(), 0666), 0);
    ASSERT_EQ(::mkfifo(dir.File("fifomodel.FLT").c_str(), 0666), 0);
    const std::string old = ListBytes(13, {Tank(12, "registered before")});
    const std::string prompts = "Please enter Object ID --> ";
    // The messages also fix the order of the checks. A taken id is refused before its model is
    // opened, so no line for the second model appears, and an output that can not be opened is
    // reported before any model is processed. The id -1 is refused because it is stored as the end
    // mark. The length cases are one over the limit: 80 characters against 79, and 28 + 4 = 32
    // against 31.
    struct Case {
        const char* what;
        std::string models;
        std::string args;
        std::string input;
        std::string message;
    } cases[] = {
        {"duplicate in the model list", "3 jeep a\n3 tank b\n", "models.txt", "",
         "Processing file jeep.FLT\ntank objectID (3) already exists in the list!\n"},
        {"duplicate of a loaded object", "12 jeep a\n", "models.txt -i", "",
         "jeep objectID (12) already exists in the list!\n"},
        {"duplicate on the console", "", "jeep -s -i", "12 again\n",
         prompts + "Please enter Object Description --> jeep objectID (12) already exists in the list!\n"},
        {"model file missing", "3 jeep a\n5 nomodel b\n", "models.txt -i", "",
         "Processing file jeep.FLT\nCan not open input file nomodel.FLT\n"},
        {"level file missing", "5 gone\n", "models.txt", "", "Processing file gone.FLT\nCan not read gone.QIV!\n"},
        {"level without a reference", "5 noref\n", "models.txt", "", "Processing file noref.FLT\nCan not read .QIV!\n"},
        {"level file of another version", "5 bad\n", "models.txt", "", "Processing file bad.FLT\nCan not read bad.QIV!\n"},
        {"model list missing", "", "absent.txt -i", "", "Can not open input file absent.txt\n"},
        {"ID that is not a number", "3 jeep a\nfour tank b\n", "models.txt", "",
         "Processing file jeep.FLT\nObject ID four is not a number!\n"},
        {"console ID that is not a number", "", "tank -s", "x7\n", prompts + "\nObject ID x7 is not a number!\n"},
        {"console input ends before the ID", "", "tank -s", "", prompts + "\nNo Object ID was entered!\n"},
        {"the end mark as ID", "-1 jeep\n", "models.txt", "",
         "jeep objectID (-1) can not be registered: it marks the end of the list!\n"},
        {"model name too long", "3 " + std::string(80, 'm') + "\n", "models.txt", "",
         "File name " + std::string(80, 'm') + " is too long (at most 79 characters)\n"},
        {"OpenFlight name too long", "3 " + std::string(28, 'm') + "\n", "models.txt", "",
         "File name " + std::string(28, 'm') + ".FLT is too long (at most 31 characters)\n"},
        {"list that can not be written", "3 jeep\n", "models.txt -ofolder.lst", "", "Can not open output file folder.lst\n"},
        {"model list a folder", "", "folder.lst", "", "Can not open input file folder.lst\n"},
        {"model list a pipe", "", "fifo.txt", "", "Can not open input file fifo.txt\n"},
        {"model list a device", "", "/dev/zero -i", "", "Can not open input file /dev/zero\n"},
        {"model file a folder", "3 jeep a\n5 dirmodel b\n", "models.txt", "",
         "Processing file jeep.FLT\nCan not open input file dirmodel.FLT\n"},
        {"model given on the console a pipe", "", "fifomodel -s", "7 z\n",
         prompts + "Please enter Object Description --> Can not open input file fifomodel.FLT\n"},
        {"level file a folder", "5 dirlev\n", "models.txt", "", "Processing file dirlev.FLT\nCan not read dirlevel.QIV!\n"},
    };
    // Taken before the loop, which itself writes the two names added here. Anything beyond this
    // set after a run, such as a partly written list, fails the case.
    std::set<std::string> before = Files();
    before.insert("objects.lst");
    before.insert("models.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("objects.lst", old);
        dir.Write("models.txt", c.models);
        ToolRun r = Run(c.args, c.input);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.output, kBanner + c.message);
        EXPECT_EQ(List(), old);
        EXPECT_EQ(Files(), before);
    }
}

// A level whose counts its tables do not back: the registrar would make the
// slot centers, or take the counts, from a number alone.
TEST_F(ModelLedgerTest, LevelWhoseCountHasNoTableIsRefused)
{
    const std::string level = ReadBytes(dir.File("tank_hi.QIV"));   // 3 DOFs, 1 switch, 4 variables, 1 slot
    // Overwrites four bytes with a value, lowest byte first, as the words of a QIV file are
    // stored.
    auto word = [](std::string& bytes, uint32_t at, uint32_t value) {
        for (int i = 0; i < 4; i++)
            bytes[at + uint32_t(i)] = char(value >> (8 * i));
    };
    // The reverse of word. The cast to uint8_t matters where char is signed: a byte of 0x80 or
    // more would otherwise spread ones over the higher bits.
    auto wordAt = [](const std::string& bytes, uint32_t at) {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++)
            v |= uint32_t(uint8_t(bytes[at + uint32_t(i)])) << (8 * i);
        return v;
    };
    const std::string old = ListBytes(13, {Tank(12, "registered before")});
    // A count whose table word is 0 still loads, and the registrar then refuses it by name. A
    // count too large for a table that is present already fails while the file is read, hence the
    // general message in that case. The dynamic vertex case changes only the count, since this
    // level has no such vertices and so no table.
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, uint32_t>> words;   // header word, new value
        bool noVariables;                                  // the script's variable array word made 0
        std::string message;
    } cases[] = {
        {"slots without a slot table", {{WordSlotCount, 1000000}, {WordSlotTable, 0}}, false,
         "QIV file level.QIV is damaged: its slot count 1000000 has no table!\n"},
        {"slot table that would run past the file", {{WordSlotCount, 100000000}}, false, "Can not read level.QIV!\n"},
        {"negative slot count without a table", {{WordSlotCount, uint32_t(-4)}, {WordSlotTable, 0}}, false,
         "QIV file level.QIV is damaged: its slot count -4 has no table!\n"},
        {"DOFs without a DOF block", {{WordDofBlock, 0}}, false,
         "QIV file level.QIV is damaged: its DOF count 3 has no table!\n"},
        {"switches without a switch list", {{WordSwitchList, 0}}, false,
         "QIV file level.QIV is damaged: its switch count 1 has no table!\n"},
        {"dynamic vertices without their table", {{WordDynamicVertexCount, 7}}, false,
         "QIV file level.QIV is damaged: its dynamic vertex count 7 has no table!\n"},
        {"variables without their array", {}, true,
         "QIV file level.QIV is damaged: its animation variable count 4 has no table!\n"},
    };
    // Without level records the model is its own level, so the registrar looks for level.QIV,
    // which each case writes anew.
    dir.Write("level.FLT", LodModel().Group().b.bytes);
    dir.Write("models.txt", "5 level\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = level;
        // The constants number the header's words, and four bytes per word give the offset in the
        // file.
        for (const auto& [w, value] : c.words)
            word(bytes, uint32_t(4 * w), value);
        // The header word holds the script block's offset in the file, and the word for the
        // variable array lies 20 bytes into that block.
        if (c.noVariables)
            word(bytes, wordAt(bytes, 4 * WordScriptBlock) + 20, 0);
        dir.Write("level.QIV", bytes);
        dir.Write("objects.lst", old);
        ToolRun r = Run("models.txt -i");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.output, kBanner + "Processing file level.FLT\n" + c.message);
        EXPECT_EQ(List(), old);
    }
}

// The last four bytes are exactly the end mark, so the tank itself is complete and only the
// missing mark betrays the damage. No "Processing file" line is expected: the old list is read
// before any model.
TEST_F(ModelLedgerTest, DamagedOldListIsNotReplaced)
{
    std::string whole = ListBytes(13, {Tank(12, "t")});
    const std::string cut = whole.substr(0, whole.size() - 4);
    dir.Write("objects.lst", cut);
    dir.Write("models.txt", "3 jeep\n");
    ToolRun r = Run("models.txt -i");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, kBanner + "Object list objects.lst ends before its end mark!\n");
    EXPECT_EQ(List(), cut);
}

// A list that exists but does not open is not a missing one: written over, it
// would lose its objects.
TEST_F(ModelLedgerTest, OldListThatDoesNotOpenIsNotReplaced)
{
    // Root may read a file whatever its mode, so the tool has to run under another user for the
    // mode to count.
    std::optional<std::string> asUser = AsOrdinaryUser(dir);
    if (!asUser)
        GTEST_SKIP() << "running as root without setpriv: file permissions do not stop a read";
    const std::string old = ListBytes(13, {Tank(12, "t")});
    dir.Write("objects.lst", old);
    // Its owner may write it but not read it.
    GiveToOrdinaryUser(dir.File("objects.lst"));
    ::chmod(dir.File("objects.lst").c_str(), 0200);
    dir.Write("models.txt", "3 jeep\n");
    // The message speaks of the output file, although it is the reading that is denied: a list
    // that is there but can not be read stops the run before any model is processed.
    ToolRun r = RunTool(dir, "ModelLedger", "models.txt -i", "", *asUser);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, kBanner + "Can not open output file objects.lst\n");
    ::chmod(dir.File("objects.lst").c_str(), 0600);
    // Readable again by now, so the comparison sees the real content. The folder check after it
    // shows that no other file was left behind.
    EXPECT_EQ(List(), old);
    EXPECT_EQ(Files(), (std::set<std::string>{"jeep.FLT", "jeep.QIV", "models.txt", "objects.lst", "tank.FLT",
                                              "tank_hi.QIV", "tank_lo.QIV"}));
}

}  // namespace
