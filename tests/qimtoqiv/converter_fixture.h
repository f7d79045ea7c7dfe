// Runs of the built QIMtoQIV in a scratch folder, the list files it reads,
// and the QIV files it writes loaded back.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/bytes.h"
#include "qim/bead.h"
#include "qim/object_data.h"
#include "qiv/qiv_file.h"
#include "support/temp_dir.h"

inline const std::string kConverter = std::string(GF_BINARY_DIR) + "/bin/QIMtoQIV";

// A QIM file's text: each section after a marker line.
inline std::string QimSections(const std::vector<std::string>& sections)
{
    std::string text;
    for (const std::string& section : sections)
        text += "====\n" + section + "\n";
    return text;
}

// The small object of the format's description: one red triangle.
inline std::string TriangleQim()
{
    return QimSections({"HeaderBead Vert VERTS Bead TOP ZZZZ",
                        "VERTS VertexNum 0 Coor 0 0 0 VertexNum 1 Coor 1 0 0 VertexNum 2 Coor 0 1 0 ZZZZ",
                        "TOP Bead TRI Chil 0 ZZZZ", "TRI Name TRI x Poly x 3 0 1 2 Colo 255 0 0 255 ZZZZ"});
}
constexpr uint32_t kRed = 0xFF0000FF;

// An object of n triangles, each with vertices of its own, in one bead list.
inline std::string TrianglesQim(int n)
{
    std::string verts = "VERTS";
    std::string list = "TOP";
    std::vector<std::string> sections = {"HeaderBead Vert VERTS Bead TOP ZZZZ"};
    for (int i = 0; i < n; i++) {
        for (int k = 0; k < 3; k++)
            verts += " VertexNum " + std::to_string(3 * i + k) + " Coor " + std::to_string(i) + " " +
                     std::to_string(k == 1) + " " + std::to_string(k == 2);
        list += " Bead T" + std::to_string(i) + " Chil 0";
        sections.push_back("T" + std::to_string(i) + " Name t x Poly x 3 " + std::to_string(3 * i) + " " +
                           std::to_string(3 * i + 1) + " " + std::to_string(3 * i + 2) + " Colo 255 0 0 255 ZZZZ");
    }
    sections.push_back(verts + " ZZZZ");
    sections.push_back(list + " ZZZZ");
    return QimSections(sections);
}

// A color list: the count word (the number of colors unless given), then
// the colors.
inline std::string ColorList(const std::vector<uint32_t>& colors, int32_t count = -2)
{
    std::string bytes;
    AppendLE32(bytes, uint32_t(count == -2 ? int32_t(colors.size()) : count));
    for (uint32_t c : colors)
        AppendLE32(bytes, c);
    return bytes;
}

// A texture list of count slots with the records given, in that order.
inline std::string TextureList(int32_t count, const std::vector<std::pair<int32_t, std::string>>& records)
{
    std::string bytes;
    AppendLE32(bytes, uint32_t(count));
    for (const auto& [index, name] : records) {
        AppendLE32(bytes, uint32_t(index));
        std::string field = name;
        field.resize(32, '\0');
        bytes += field;
    }
    AppendLE32(bytes, 0xFFFFFFFFu);
    return bytes;
}

struct ConverterRun {
    int status;
    std::string output;
};

// A scratch folder holding the files of one conversion.
class ConverterFolder {
public:
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(dir.File(name)).parent_path());
        return dir.Write(name, bytes);
    }
    std::string Read(const std::string& name) const { return ReadBytes(dir.File(name)); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir.File(name)); }
    std::string Path(const std::string& name) const { return dir.File(name); }

    // The names in the folder (not below it), sorted.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // QIMtoQIV with these arguments, run from the folder; before is shell
    // text run first in the same shell (limits, traps).
    ConverterRun Run(const std::string& arguments, const std::string& before = "") const
    {
        std::string out = dir.path + "/../" + std::filesystem::path(dir.path).filename().string() + ".out";
        std::string command = "cd '" + dir.path + "' && " + before + "'" + kConverter + "' " + arguments;
        ConverterRun run;
        run.status = RunCommand(command, out);
        run.output = ReadBytes(out);
        std::filesystem::remove(out);
        return run;
    }

    TempDir dir;
};

// A QIV file loaded back, freed when it goes.
class LoadedQiv {
public:
    explicit LoadedQiv(const std::string& file) : object(loader.LoadQiv(file.c_str(), 0)) {}
    ~LoadedQiv() { FreeQivImage(object); }
    LoadedQiv(const LoadedQiv&) = delete;
    LoadedQiv& operator=(const LoadedQiv&) = delete;

    // The polygons of the bead tree (polygon beads and BSP nodes), in the
    // order of a walk that takes a bead, then its children, then its
    // following siblings.
    std::vector<const Polygon*> Polygons() const
    {
        std::vector<const Polygon*> found;
        std::vector<const Bead*> pending;
        if (object != nullptr && object->beadRoot != nullptr)
            pending.push_back(object->beadRoot);
        while (!pending.empty()) {
            const Bead* b = pending.back();
            pending.pop_back();
            if (b->type == BeadPolygon || b->type == BeadBspNode)
                found.push_back(b->data.polygon);
            if (b->next != nullptr)
                pending.push_back(b->next);
            if (b->child != nullptr)
                pending.push_back(b->child);
        }
        return found;
    }

    QivFile loader;
    ObjectData* object;
};
