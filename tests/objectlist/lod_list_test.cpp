/*
 * Checks how an OpenFlight model's level records and external references become a linked list of
 * levels, each with a distance and a name. LodModel builds a file in a scratch folder, InDir makes
 * that folder the current one, ReadLodList reads the model, and Levels copies the result into
 * values that can be compared before FreeLevels releases it. Models that can not be read end the
 * process, so they run as death tests, while ReadLodRecords reports a cut file by its return
 * value.
 */
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <unistd.h>

#include "common/handle_file.h"
#include "objectlist/model_files.h"
#include "support/temp_dir.h"
#include "tools/objectlist/model_registration.h"

namespace {

// A copy of one entry that outlives the list; the comparison lets whole vectors be checked at
// once.
struct Level {
    int32_t distance;
    std::string name;
    bool operator==(const Level&) const = default;
};

// Lets the test library print the levels in words when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Level& l) { return os << "{" << l.distance << ", " << l.name << "}"; }

// Runs from dir, so that model names are relative as in a real run.
struct InDir {
    // Declare it after the TempDir: it is then destroyed first and leaves the folder before the
    // folder object goes.
    explicit InDir(const TempDir& dir) : old(std::filesystem::current_path()) { std::filesystem::current_path(dir.path); }
    ~InDir() { std::filesystem::current_path(old); }
    std::filesystem::path old;
};

// Walks the links to the null at the end and compares the number found with the returned count, so
// a count that disagrees with the list fails here.
std::vector<Level> Levels(const LodEntry* e, int32_t count)
{
    std::vector<Level> out;
    for (; e; e = e->next) {
        EXPECT_EQ(e->flag, 0);
        out.push_back({e->distance, e->name});
    }
    EXPECT_EQ(int32_t(out.size()), count);
    return out;
}

// Hands the chain to an otherwise empty record, whose release frees the entries with it.
void FreeLevels(LodEntry* e)
{
    ObjectRecord* r = NewObjectRecord();
    r->lodEntries = e;
    FreeObjectRecord(r);
}

// A reference names the latest level before it and a later one overwrites it. Only the part after
// the last slash is kept, up to 31 characters. Distances lose their fraction, stop at the int32
// limits and become 0 for NaN. A model without levels gets one entry with the largest distance and
// its own name.
TEST(ReadLodList, LevelsAreNamedByTheReferenceThatFollowsThem)
{
    constexpr int32_t kMax = 2147483647;
    struct Case {
        const char* what;
        LodModel model;
        std::vector<Level> levels;
    } cases[] = {
        {"two levels", LodModel().Group().Push().Lod(500.7).Push().Ref("lods/tank_hi.flt").Pop().Lod(2000.0).Push()
                           .Ref("lods/tank_lo.flt").Pop().Pop(),
         {{500, "tank_hi.flt"}, {2000, "tank_lo.flt"}}},
        {"no level records", LodModel().Group().Ref("parts/wheel.flt"), {{kMax, "tank"}}},
        {"level without a reference", LodModel().Lod(10), {{10, ""}}},
        {"second reference wins, one before the first level is passed over",
         LodModel().Ref("early.flt").Lod(1).Ref("a/first.flt").Ref("b/second.flt").Lod(2).Ref("third.flt"),
         {{1, "second.flt"}, {2, "third.flt"}}},
        {"backslashes are no separators", LodModel().Lod(5).Ref("c:\\models\\t1.flt"), {{5, "c:\\models\\t1.flt"}}},
        {"base name cut to 31 characters", LodModel().Lod(5).Ref("d/" + std::string(40, 'n') + ".flt"),
         {{5, std::string(31, 'n')}}},
        {"distances cut toward zero", LodModel().Lod(-3.9).Lod(0.99).Lod(-0.5).Lod(2147483647.9),
         {{-3, ""}, {0, ""}, {0, ""}, {kMax, ""}}},
        {"distances beyond int32", LodModel().Lod(1e12).Lod(-1e12).Lod(std::numeric_limits<double>::quiet_NaN()),
         {{kMax, ""}, {-2147483647 - 1, ""}, {0, ""}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        InDir in(dir);
        dir.Write("tank.FLT", c.model.b.bytes);
        LodEntry* first = nullptr;
        testing::internal::CaptureStdout();
        int32_t count = ReadLodList("tank", &first);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Processing file tank.FLT\n");
        EXPECT_EQ(Levels(first, count), c.levels);
        FreeLevels(first);
    }
}

TEST(ReadLodList, ModelWithoutLevelsKeepsItsNameAsGiven)
{
    TempDir dir;
    InDir in(dir);
    dir.Write("jeep.FLT", LodModel().Group().b.bytes);
    // This name has 35 characters, yet the file opened is jeep.FLT, which fits. Only the stored
    // name is cut, to "jeep." and 26 of the x's.
    const std::string longExtension = "jeep." + std::string(30, 'x');
    for (const std::string& model : {std::string("jeep.flt"), std::string("jeep"), longExtension}) {
        LodEntry* first = nullptr;
        testing::internal::CaptureStdout();
        int32_t count = ReadLodList(model.c_str(), &first);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Processing file jeep.FLT\n");
        EXPECT_EQ(Levels(first, count), (std::vector<Level>{{2147483647, model.substr(0, 31)}}));
        FreeLevels(first);
    }
}

// The tool's messages go to standard output; the death test looks at stderr.
#define EXPECT_FATAL(statement, message) \
    EXPECT_EXIT({ dup2(2, 1); statement; }, testing::ExitedWithCode(1), message)

// cut.FLT ends after two of the four header bytes, and big.FLT announces a record of 32768 bytes
// in a file of 4. The empty patterns accept any message, so for these two only the exit status 1
// is checked. The last name has 28 + 4 = 32 characters, one too many.
TEST(ReadLodList, UnreadableModelsEndTheRun)
{
    TempDir dir;
    InDir in(dir);
    LodModel cut;
    cut.Lod(3);
    dir.Write("cut.FLT", cut.b.bytes + std::string("\0\x49", 2));
    dir.Write("big.FLT", std::string("\x00\x49\x80\x00", 4));
    LodEntry* first = nullptr;
    EXPECT_FATAL(ReadLodList("absent", &first), "Can not open input file absent.FLT\n");
    EXPECT_FATAL(ReadLodList("cut.flt", &first), "");
    EXPECT_FATAL(ReadLodList("big", &first), "");
    // The OpenFlight name must fit 31 characters.
    EXPECT_FATAL(ReadLodList((std::string(28, 'm') + ".flt").c_str(), &first), "is too long");
}

TEST(ReadLodRecords, CutRecordGivesNoEntries)
{
    TempDir dir;
    LodModel m;
    m.Lod(1).Ref("a.flt").Lod(2);
    std::string name = dir.Write("m.flt", m.b.bytes + std::string("\0", 1));
    HandleFile file;
    ASSERT_NE(file.OpenRead(name.c_str()), 0);
    // Any address that is not null will do: it is never followed, and shows that the call itself
    // sets the pointer to null.
    LodEntry* first = reinterpret_cast<LodEntry*>(&file);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ReadLodRecords(file, &first), -1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(first, nullptr);
}

}  // namespace
