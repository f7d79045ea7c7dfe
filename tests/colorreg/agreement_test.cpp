// The registrar and the converter must agree: every color the converter
// looks up for a QIM file must be in the list that HueLedger writes for it,
// or the converter warns and stores color 0.
//
// Two checks: each registrar fixture's list is compared with an independent
// scan of the fixture that works from the file's content alone (every vertex
// Colo of the vertex section, every polygon section's final color, every
// patch record) without walking the bead tree; the fixtures are objects in
// which every polygon section is reached. And the converter itself runs on
// every QIM object the project has, with the list HueLedger wrote for it:
// none of its lookups may miss. Both tools must also take and refuse the
// same files: a tree at the edge of the read budget, headers with Vert
// after Dyna, and random trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <utility>

#include "qim_fixture.h"

using namespace colorreg;
namespace fs = std::filesystem;

namespace {

// The folders of QIM fixtures the check runs over; every *.qim file of each,
// with its side files beside it.
const char* const FixtureFolders[] = {
    GF_SOURCE_DIR "/tests/colorreg/fixtures",
};

std::vector<std::string> Tokens(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> tokens;
    for (std::string t; in >> t;)
        tokens.push_back(t);
    return tokens;
}

bool Starts(const std::string& token, const char* prefix) { return token.rfind(prefix, 0) == 0; }

// Section name -> its tokens up to the next marker line (first one wins).
std::map<std::string, std::vector<std::string>> SectionsOf(const std::string& file)
{
    std::map<std::string, std::vector<std::string>> sections;
    std::ifstream in(file);
    std::string line, body;
    bool inSection = false;
    auto close = [&] {
        std::vector<std::string> tokens = Tokens(body);
        if (inSection && !tokens.empty())
            sections.emplace(tokens[0], std::vector<std::string>(tokens.begin() + 1, tokens.end()));
        body.clear();
    };
    while (std::getline(in, line)) {
        if (Starts(line, "====")) {
            close();
            inSection = true;
        } else {
            body += line + "\n";
        }
    }
    close();
    return sections;
}

std::set<uint32_t> IndependentScan(const std::string& folder, const std::string& file)
{
    std::set<uint32_t> colors;
    auto sections = SectionsOf(folder + "/" + file);
    std::string vertexSection, patchFile;
    for (size_t i = 0; i + 1 < sections["HeaderBead"].size(); i++) {
        const std::string& t = sections["HeaderBead"][i];
        if (Starts(t, "ZZZZ"))
            break;
        if (Starts(t, "Vert"))
            vertexSection = sections["HeaderBead"][i + 1];
        if (Starts(t, "Patc"))
            patchFile = sections["HeaderBead"][i + 1];
    }
    if (!patchFile.empty()) {
        std::vector<std::string> t = Tokens(ReadBytes(folder + "/" + patchFile));
        for (size_t i = 0; i + 5 < t.size() && t[i] != "-1"; i += 6)
            colors.insert(PackFloatColor(std::stof(t[i + 2]), std::stof(t[i + 3]), std::stof(t[i + 4]), std::stof(t[i + 5])));
    }
    const std::vector<std::string>& v = sections[vertexSection];
    for (size_t i = 0; i + 4 < v.size(); i++)
        if (v[i] == "Colo")
            colors.insert(PackFloatColor(std::stof(v[i + 1]), std::stof(v[i + 2]), std::stof(v[i + 3]), std::stof(v[i + 4])));
    for (const auto& [name, t] : sections) {
        if (t.size() < 4 || t[0] != "Name" || !Starts(t[3], "Poly"))
            continue;
        uint32_t color = 0;
        int32_t tran = 0;
        for (size_t i = 4; i < t.size() && !Starts(t[i], "ZZZZ"); i++) {
            if (t[i] == "Colo" && i + 4 < t.size())
                color = PackIntColor(std::stoi(t[i + 1]), std::stoi(t[i + 2]), std::stoi(t[i + 3]), std::stoi(t[i + 4]));
            if (t[i] == "Tran" && i + 1 < t.size())
                tran = std::stoi(t[i + 1]) & 0xFFFF;
        }
        if (tran != 0)
            color = (color & 0x00FFFFFF) | uint32_t(float(tran) * (1.0f / 65535.0f) * 255.0) << 24;
        colors.insert(color);
    }
    return colors;
}

std::vector<uint32_t> ListColors(const std::string& bytes)
{
    std::vector<uint32_t> colors;
    if (bytes.size() < 4)
        return colors;
    uint32_t count = GetLE32(reinterpret_cast<const uint8_t*>(bytes.data()));
    EXPECT_EQ(bytes.size(), 4 + size_t(count) * 4);
    for (size_t i = 4; i + 4 <= bytes.size(); i += 4)
        colors.push_back(GetLE32(reinterpret_cast<const uint8_t*>(bytes.data()) + i));
    return colors;
}

std::vector<std::string> QimFiles(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file() && e.path().extension() == ".qim")
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ColorAgreement, EveryFixtureColorIsListed)
{
    size_t fixtures = 0;
    for (const char* folder : FixtureFolders) {
        for (const std::string& qim : QimFiles(folder)) {
            SCOPED_TRACE(std::string(folder) + "/" + qim);
            fixtures++;
            TempDir dir;
            fs::copy(folder, dir.path, fs::copy_options::recursive);
            ToolRun run = HueLedger(dir, "color.lst " + qim);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.output, "Registering " + qim + " color\n");
            std::vector<uint32_t> listed = ListColors(ReadBytes(dir.File("color.lst")));
            std::set<uint32_t> unique(listed.begin(), listed.end());
            EXPECT_EQ(unique.size(), listed.size()) << "a color is listed twice";
            EXPECT_EQ(unique, IndependentScan(folder, qim));
        }
    }
    EXPECT_GT(fixtures, 0u);
}

// QIM files written with CR LF line ends (and their side files) give the
// same list.
TEST(ColorAgreement, CrLfFixturesGiveTheSameList)
{
    for (const char* folder : FixtureFolders) {
        for (const std::string& qim : QimFiles(folder)) {
            SCOPED_TRACE(std::string(folder) + "/" + qim);
            TempDir plain, crlf;
            fs::copy(folder, plain.path, fs::copy_options::recursive);
            for (const auto& e : fs::directory_iterator(folder)) {
                if (!e.is_regular_file())
                    continue;
                std::string text = ReadBytes(e.path().string()), out;
                for (char c : text)
                    out += c == '\n' ? std::string("\r\n") : std::string(1, c);
                crlf.Write(e.path().filename().string(), out);
            }
            ASSERT_EQ(HueLedger(plain, "color.lst " + qim).status, 0);
            ASSERT_EQ(HueLedger(crlf, "color.lst " + qim).status, 0);
            EXPECT_EQ(ReadBytes(crlf.File("color.lst")), ReadBytes(plain.File("color.lst")));
        }
    }
}

// All fixtures of a folder in one run: every color of each, each once.
TEST(ColorAgreement, OneRunOverAFolderListsTheUnion)
{
    for (const char* folder : FixtureFolders) {
        TempDir dir;
        fs::copy(folder, dir.path, fs::copy_options::recursive);
        ASSERT_EQ(HueLedger(dir, "color.lst").status, 0);
        std::vector<uint32_t> listed = ListColors(ReadBytes(dir.File("color.lst")));
        std::set<uint32_t> want;
        for (const std::string& qim : QimFiles(folder))
            for (uint32_t c : IndependentScan(folder, qim))
                want.insert(c);
        std::set<uint32_t> unique(listed.begin(), listed.end());
        EXPECT_EQ(unique.size(), listed.size());
        EXPECT_EQ(unique, want);
    }
}

// The QIM objects of the samples and of the converter's tests, with the
// registrar's fixtures: every *.qim file below each folder, converted from
// a copy of its own folder so that its side files, script and texture list
// are beside it.
const char* const ConverterFolders[] = {
    GF_SOURCE_DIR "/tests/colorreg/fixtures",
    GF_SOURCE_DIR "/tests/qimtoqiv",
    GF_SOURCE_DIR "/samples/qim",
    GF_SOURCE_DIR "/samples/colorreg",
    GF_SOURCE_DIR "/samples/objectlist",
};

// Registrar fixtures that are no objects the converter can build, for a
// reason that has nothing to do with colors, with the converter's last line.
// scene.qim: its BSP bead's children are a polygon and an Info bead, so no
// polygon follows the first child to split them.
const std::map<std::string, std::string> RefusedByConverter = {
    {"scene.qim", "Problem with BSP bead!\nCan not create QIM object\n"},
};

// (folder, file name) of every QIM file below folder, in name order.
std::vector<std::pair<fs::path, std::string>> QimFilesBelow(const fs::path& folder)
{
    std::vector<std::pair<fs::path, std::string>> found;
    if (!fs::is_directory(folder))
        return found;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
        if (e.is_regular_file() && ext == ".qim")
            found.emplace_back(e.path().parent_path(), e.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

struct Conversion {
    int status;
    std::string output;
};

// QIMtoQIV on qim, run from dir, with the default color and texture lists.
Conversion Convert(const TempDir& dir, const std::string& qim)
{
    std::string out = dir.File(".converter_output");
    std::string cmd = "cd '" + dir.path + "' && '" GF_BINARY_DIR "/bin/QIMtoQIV' '" + qim + "'";
    Conversion c{RunCommand(cmd, out), ReadBytes(out)};
    std::remove(out.c_str());
    return c;
}

TEST(ColorAgreement, ConverterFindsEveryColorInTheRegisteredList)
{
    size_t objects = 0;
    for (const char* root : ConverterFolders) {
        for (const auto& [folder, qim] : QimFilesBelow(root)) {
            SCOPED_TRACE((folder / qim).string());
            objects++;
            TempDir dir;
            fs::copy(folder, dir.path, fs::copy_options::recursive);
            // A fresh list: a committed color.lst may hold colors the
            // registrar would miss.
            fs::remove(dir.File("color.lst"));
            ToolRun registered = HueLedger(dir, "color.lst " + qim);
            ASSERT_EQ(registered.status, 0) << registered.output;

            Conversion c = Convert(dir, qim);
            EXPECT_EQ(c.output.find("Warning!! Can not find color"), std::string::npos) << c.output;
            std::string stem = qim.substr(0, qim.size() - 4);
            std::string converting = "Converting file " + stem + ".QIM to " + stem + ".QIV\n";
            auto refused = RefusedByConverter.find(qim);
            if (refused != RefusedByConverter.end()) {
                EXPECT_EQ(c.status, 1);
                EXPECT_EQ(c.output, converting + refused->second);
                continue;
            }
            EXPECT_EQ(c.status, 0) << c.output;
            // The QIV file is whole: its first word is its size, its version 105.
            std::string qiv = ReadBytes(dir.File(stem + ".QIV"));
            ASSERT_GE(qiv.size(), 128u) << c.output;
            const uint8_t* head = reinterpret_cast<const uint8_t*>(qiv.data());
            EXPECT_EQ(GetLE32(head), qiv.size());
            EXPECT_EQ(GetLE32(head + 8), 105u);
        }
    }
    // The registrar's fixtures and the gate of the samples at least.
    EXPECT_GT(objects, 4u);
}

// A fresh list from HueLedger for qim in dir, then QIMtoQIV with it.
Conversion RegisterAndConvert(const TempDir& dir, const std::string& qim)
{
    std::remove(dir.File("color.lst").c_str());
    ToolRun registered = HueLedger(dir, "color.lst " + qim);
    EXPECT_EQ(registered.status, 0) << registered.output;
    return Convert(dir, qim);
}

// A tree near its read budget (250000 + 8 x the file's size): 2^15 - 2
// group beads reached through lists that name one section over and over, a
// colored polygon, and an unread section whose bytes set the budget. Both
// tools charge the bead reader's reads alone, the same reads, so both take
// the tree at the smallest padding at which the registrar takes it, and
// both refuse it with one byte less (the budget then drops by 8). Charged
// with the header and vertex reads as well, the registrar refused trees the
// converter converted, which then lacked their colors.
TEST(ColorAgreement, BothToolsTakeATreeUpToTheSameReadBudget)
{
    Sections sections = {{"HeaderBead", "Vert V Bead TOP ZZZZ"},
                         {"V", "VertexNum 0 Coor 0 0 0 Colo 0.5 0.25 0 1 VertexNum 1 Coor 1 0 0 "
                               "VertexNum 2 Coor 0 1 0 ZZZZ"},
                         {"TOP", "Bead P Chil 0 Bead G Chil L0 ZZZZ"},
                         {"P", "Name P x Poly x 3 0 1 2 Colo 9 8 7 255 ZZZZ"},
                         {"G", "Name G x Grou"}};
    constexpr int kLevels = 14;
    for (int i = 0; i < kLevels; i++) {
        std::string next = i + 1 < kLevels ? "L" + std::to_string(i + 1) : "0";
        sections.push_back({"L" + std::to_string(i), "Bead G Chil " + next + " Bead G Chil " + next + " ZZZZ"});
    }
    auto withPadding = [&](size_t bytes) {
        std::string pad;
        while (pad.size() < bytes)
            pad += std::string(std::min<size_t>(64, bytes - pad.size()) - 1, 'x') + "\n";
        Sections all = sections;
        all.push_back({"PAD", pad});
        return Qim(all);
    };
    // The smallest padding that the registrar takes, found in the process.
    TempDir scan;
    auto taken = [&](size_t bytes) { return ScanQim(scan, withPadding(bytes)).result == 0; };
    size_t low = 0, high = 1 << 16;
    ASSERT_FALSE(taken(low));
    ASSERT_TRUE(taken(high));
    while (high - low > 1) {
        size_t mid = (low + high) / 2;
        (taken(mid) ? high : low) = mid;
    }
    const std::string budgetText = "Bead tree too large to read! Its lists name their sections over and over.\n";
    for (size_t bytes : {high, low}) {
        SCOPED_TRACE(bytes == high ? "at the budget" : "one byte short of it");
        TempDir dir;
        dir.Write("tree.qim", withPadding(bytes));
        ASSERT_EQ(withPadding(high).size() - withPadding(low).size(), 1u);
        ToolRun registered = HueLedger(dir, "color.lst tree.qim");
        EXPECT_EQ(registered.status, 0);
        EXPECT_EQ(registered.output.find(budgetText) != std::string::npos, bytes == low) << registered.output;
        Conversion c = Convert(dir, "tree.qim");
        EXPECT_EQ(c.output.find("Warning!! Can not find color"), std::string::npos) << c.output;
        EXPECT_EQ(c.status, bytes == high ? 0 : 1) << c.output;
        EXPECT_EQ(c.output.find(budgetText) != std::string::npos, bytes == low) << c.output;
    }
}

// The header ends at its first Dyna (or Patc) entry in both tools: a Vert
// after Dyna is not read, and a header whose only Vert follows Dyna has no
// vertex section.
TEST(ColorAgreement, BothToolsEndTheHeaderAtDyna)
{
    const std::string verts1 = "VertexNum 0 Coor 0 0 0 Colo 1 0 0 1 VertexNum 1 Coor 1 0 0 VertexNum 2 Coor 0 1 0 ZZZZ";
    const std::string verts2 = "VertexNum 0 Coor 0 0 0 Colo 0 0 1 1 VertexNum 1 Coor 1 0 0 VertexNum 2 Coor 0 1 0 ZZZZ";
    auto object = [&](const std::string& header) {
        return Qim({{"HeaderBead", header}, {"V1", verts1}, {"V2", verts2}, {"TOP", "Bead P Chil 0 ZZZZ"},
                    {"P", "Name P x Poly x 3 0 1 2 Colo 9 8 7 255 ZZZZ"}});
    };
    {
        TempDir dir;
        dir.Write("dv.txt", "-1\n");
        dir.Write("later.qim", object("Vert V1 Bead TOP Dyna dv.txt Vert V2 ZZZZ"));
        Conversion c = RegisterAndConvert(dir, "later.qim");
        EXPECT_EQ(c.status, 0) << c.output;
        EXPECT_EQ(c.output, "Converting file later.QIM to later.QIV\n");
        // The list holds the first vertex section's red, not the second's blue.
        std::vector<uint32_t> listed = ListColors(ReadBytes(dir.File("color.lst")));
        EXPECT_NE(std::find(listed.begin(), listed.end(), PackFloatColor(1, 0, 0, 1)), listed.end());
        EXPECT_EQ(std::find(listed.begin(), listed.end(), PackFloatColor(0, 0, 1, 1)), listed.end());
    }
    {
        TempDir dir;
        dir.Write("dv.txt", "-1\n");
        dir.Write("only.qim", object("Bead TOP Dyna dv.txt Vert V2 ZZZZ"));
        ToolRun registered = HueLedger(dir, "color.lst only.qim");
        EXPECT_EQ(registered.output, "Registering only.qim color\nProblem reading vertices list!\n");
        Conversion c = Convert(dir, "only.qim");
        EXPECT_EQ(c.status, 1);
        EXPECT_NE(c.output.find("Problem reading vertices list!\n"), std::string::npos) << c.output;
    }
}

// Random objects: bead trees of polygons (colored, translucent, two-sided,
// with subface lists), groups, Info beads, DOFs, switches, boxes, spheres
// and untyped beads, a few non-polygon beads in subface lists, and headers
// with Vert before and after Dyna. Every non-polygon bead is named once, so
// the converter's name rules never cut a list that the registrar reads on.
class RandomObject {
public:
    explicit RandomObject(uint32_t seed) : rng(seed) {}

    std::string Text()
    {
        static const char* const headers[] = {"Vert V Bead TOP ZZZZ", "Vert V Bead TOP Dyna dv.txt Vert V2 ZZZZ",
                                              "Bead TOP Dyna dv.txt Vert V ZZZZ", "Vert V2 Vert V Bead TOP ZZZZ"};
        std::string top = List(0, false);
        Sections all = {{"HeaderBead", headers[R(4)]},
                        {"V", Vertices()},
                        {"V2", Vertices()},
                        {"TOP", "Bead " + top + " Chil 0 ZZZZ"}};
        all.insert(all.end(), sections.begin(), sections.end());
        return Qim(all);
    }

private:
    int R(int n) { return int(rng() % uint32_t(n)); }
    std::string Name(const char* prefix) { return prefix + std::to_string(next++); }
    std::string Number() { return std::to_string(R(256)); }

    std::string Vertices()
    {
        std::string text;
        for (int i = 0; i < 3; i++) {
            text += "VertexNum " + std::to_string(i) + " Coor " + std::to_string(i) + " " + std::to_string(i * i) + " 1 ";
            if (R(2))
                text += "Colo 0." + std::to_string(R(10)) + " 0." + std::to_string(R(10)) + " 1 1 ";
        }
        return text + "ZZZZ";
    }

    // A list section of one to three entries; gives its name.
    std::string List(int depth, bool subfaces)
    {
        std::string name = Name("L"), text;
        for (int n = 1 + R(3); n > 0; n--) {
            std::string bead = subfaces ? (R(10) == 0 ? Other(depth) : Polygon(depth)) : Any(depth);
            std::string child = !subfaces && depth < 3 && R(3) == 0 ? List(depth + 1, false) : "0";
            text += "Bead " + bead + " Chil " + child + " ";
        }
        sections.push_back({name, text + "ZZZZ"});
        return name;
    }

    std::string Polygon(int depth)
    {
        std::string name = Name("P");
        std::string text = "Name " + name + " x Poly x 3 " + (R(2) ? "0 1 2" : "2 1 0");
        if (R(3))
            text += " Colo " + Number() + " " + Number() + " " + Number() + " " + Number();
        if (R(4) == 0)
            text += " Tran " + std::to_string(R(70000));
        if (R(4) == 0)
            text += " TwoS";
        if (depth < 3 && R(4) == 0)
            text += " Subf " + List(depth + 1, true);
        sections.push_back({name, text + " ZZZZ"});
        return name;
    }

    std::string Other(int depth)
    {
        std::string name = Name("B"), text;
        switch (R(7)) {
        case 0: text = "Name " + name + " x Grou"; break;
        case 1: text = "Name " + name + " x Info x 0" + (depth < 3 ? " Subf " + List(depth + 1, true) : "") + " ZZZZ"; break;
        case 2: text = "Name DOF" + std::to_string(++dofs) + " x Degr Origin 0 0 0 ZZZZ"; break;
        case 3: text = "Name SW" + std::to_string(++switches) + " x Swit a b c 1"; break;
        case 4: text = "Name " + name + " x Box x 0 0 0 x 1 1 1"; break;
        case 5: text = "Name " + name + " x Sphe x 2"; break;
        default: text = "Just tokens"; break;
        }
        sections.push_back({name, text});
        return name;
    }

    std::string Any(int depth) { return R(3) ? Polygon(depth) : Other(depth); }

    std::mt19937 rng;
    Sections sections;
    int next = 0, dofs = 0, switches = 0;
};

// The lines of text that hold what.
std::vector<std::string> LinesWith(const std::string& text, const std::string& what)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(what) != std::string::npos)
            lines.push_back(line);
    return lines;
}

TEST(ColorAgreement, RandomTreesAgree)
{
    int refused = 0, converted = 0;
    for (uint32_t seed = 1; seed <= 60; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TempDir dir;
        dir.Write("dv.txt", "-1\n");
        std::string text = RandomObject(seed).Text();
        dir.Write("random.qim", text);
        std::remove(dir.File("color.lst").c_str());
        ToolRun registered = HueLedger(dir, "color.lst random.qim");
        ASSERT_EQ(registered.status, 0) << registered.output;
        Conversion c = Convert(dir, "random.qim");
        EXPECT_EQ(c.output.find("Warning!! Can not find color"), std::string::npos) << c.output << text;
        // Both refuse the same trees, for the same beads.
        const char* const stages[] = {"Problem reading header file!", "Problem reading vertices list!",
                                      "Problem reading data file!", "in a subface list is not a polygon!"};
        for (const char* stage : stages)
            EXPECT_EQ(LinesWith(registered.output, stage), LinesWith(c.output, stage)) << stage << "\n" << text;
        (c.status == 0 ? converted : refused)++;
    }
    // Both kinds of outcome are met.
    EXPECT_GT(converted, 10);
    EXPECT_GT(refused, 5);
}

} // namespace
