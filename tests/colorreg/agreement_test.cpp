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
// none of its lookups may miss.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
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

} // namespace
