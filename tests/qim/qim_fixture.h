// Small QIM files for the reader's tests, written from a few lines, and a
// converter object opened on one of them.
//
//   QimReader r({"HeaderBead Vert VERTS ZZZZ",
//                "VERTS VertexNum 0 Coor 1 2 3 ZZZZ"},
//               {PackFloatColor(1, 0, 0, 1)});      // the color list, in file order
//   std::string out = r.Capture([&] { r.object.ReadHeaderBead(); });
//
// Each string is one section: a marker line is written before it. Side files
// and scripts go into the same scratch folder: an '@' in a section stands for
// that folder and a '/', so "Dyna @dv.txt" names the file that
// r.Write("dv.txt", text) makes (before the header is read).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "qim/bead.h"
#include "qim/color_list.h"
#include "qim/color_table.h"
#include "qim/geometry_tables.h"
#include "qim/qim_object.h"
#include "qim/qim_text.h"
#include "empty_tables.h"
#include "support/temp_dir.h"

// The text of a QIM file: each section after a marker line.
inline std::string QimText(const std::vector<std::string>& sections)
{
    std::string text;
    for (const std::string& section : sections)
        text += "====\n" + section + "\n";
    return text;
}

// The converter's color table of a color list: one entry per color with its
// position in the list, sorted by unsigned color.
inline std::vector<ColorEntry> ColorTableOf(const std::vector<PackedColor>& colorList)
{
    std::vector<ColorEntry> table;
    for (size_t i = 0; i < colorList.size(); i++)
        table.push_back({int32_t(i), colorList[i]});
    std::sort(table.begin(), table.end(), [](const ColorEntry& a, const ColorEntry& b) { return a.color < b.color; });
    return table;
}

// Stdout of a piece of code.
inline std::string CaptureOutput(const std::function<void()>& run)
{
    testing::internal::CaptureStdout();
    run();
    return testing::internal::GetCapturedStdout();
}

// A converter object on a QIM file, in the state in which a read starts: the
// QIM text open, a zero-filled header with the reader's defaults (header size
// 128, one texture set), empty geometry tables, no pending text error, and
// the color table of the given color list.
class QimReader {
public:
    QimReader(const std::vector<std::string>& sections, const std::vector<PackedColor>& colorList = {})
        : colors(ColorTableOf(colorList))
    {
        Open(QimText(sections));
    }
    ~QimReader()
    {
        EmptyGeometryTables(object);
        if (object.header != nullptr) {
            std::free(object.header->textureTable);
            delete object.header;
        }
    }
    QimReader(const QimReader&) = delete;
    QimReader& operator=(const QimReader&) = delete;

    // Writes a file into the scratch folder and gives its path.
    std::string Write(const std::string& name, const std::string& text) const { return dir.Write(name, text); }
    std::string Path(const std::string& name) const { return dir.File(name); }

    std::string Capture(const std::function<void()>& run) const { return CaptureOutput(run); }

    // The position FindSection gives for a section of the file.
    int32_t SectionAt(const char* name)
    {
        int32_t position = -1;
        Capture([&] { position = FindSection(object.qimText, name); });
        return position;
    }

    TempDir dir;
    std::vector<ColorEntry> colors;
    QimObject object;

private:
    void Open(std::string text)
    {
        for (size_t at; (at = text.find('@')) != std::string::npos;)
            text.replace(at, 1, dir.path + "/");
        std::string file = dir.Write("test.qim", text);
        ASSERT_NE(object.qimText.Open(file.c_str(), 0), nullptr);
        ClearQimTextError();
        object.ResetTables();
        object.header = NewRecord<ObjectData>();
        object.header->headerSize = kObjectDataSize;
        object.header->textureSetCount = 1;
        object.colorTable = colors.empty() ? nullptr : colors.data();
        object.colorCount = int32_t(colors.size());
    }
};
