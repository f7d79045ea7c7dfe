#include "tools/qimtoqiv/converter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/file_name.h"
#include "common/pending_file.h"
#include "common/tool_support.h"
#include "qim/color_list.h"
#include "qim/color_table.h"
#include "qim/free_object.h"
#include "qim/qim_object.h"
#include "qim/texture_list.h"
#include "qiv/qiv_file.h"

namespace {

constexpr double kConverterVersion = 1.05;

const char* const Usage[] = {
    "Usage: QIMtoQIV qimfile [options]",
    "options:",
    "-oqivfile   --> where qivfile is output file",
    "-ttexfile   --> where texfile is the texture list file (Default is texture.lst)",
    "-ccolfile   --> where colfile is the color list file (Default is color.lst)",
    nullptr,
};

// The four file names of a run, each in its 80-byte buffer.
struct ConverterNames {
    char input[kFileNameSize];
    char output[kFileNameSize];
    char textureList[kFileNameSize];
    char colorList[kFileNameSize];
};

// name by the stem rule with extension, into an 80-byte buffer; a longer
// result ends the run (CopyName).
void StemName(const char* name, const char* extension, char* out)
{
    // The rule adds at most a dot, three letters and the NUL.
    std::string derived(std::strlen(name) + 5, '\0');
    ReplaceExtension(name, extension, derived.data());
    CopyName(out, kFileNameSize, derived.c_str());
}

// The names from the command line. Options are taken in order and the last
// of a letter counts, so each buffer is filled once, from the value that
// counts: a long value that a later option replaces does no harm.
void TakeNames(int argc, char** argv, ConverterNames& names)
{
    const char* output = nullptr;
    const char* textureList = "texture.lst";
    const char* colorList = "color.lst";
    for (int i = 2; i < argc; i++) {
        const char* a = argv[i];
        if (a[0] != '-')
            continue;
        // Lower case only: -O, -T and -C are no options of this tool.
        if (a[1] == 'o')
            output = a + 2;
        else if (a[1] == 't')
            textureList = a + 2;
        else if (a[1] == 'c')
            colorList = a + 2;
    }
    StemName(argv[1], "QIM", names.input);
    StemName(argv[1], "QIV", names.output);
    if (output != nullptr)
        StemName(output, "QIV", names.output);
    CopyName(names.textureList, kFileNameSize, textureList);
    CopyName(names.colorList, kFileNameSize, colorList);
}

// The color list as the table the color lookup searches: each color with its
// position in the list, sorted by unsigned color. Null after the message
// when the list cannot be used; a list that claims more colors than it holds
// (or a negative number) is refused rather than numbered from values never
// read.
ColorEntry* LoadColorTable(const char* fileName, int32_t& count)
{
    std::vector<PackedColor> colors;
    int32_t result = ReadColorList(fileName, colors);
    if (result == ColorListMissing) {
        std::printf("Can not open %s\n", fileName);
        return nullptr;
    }
    if (result != ColorListRead)
        return nullptr;
    count = int32_t(colors.size());
    // One entry at least, so that an empty list still has a table.
    auto* table = static_cast<ColorEntry*>(std::calloc(count > 0 ? size_t(count) : 1, sizeof(ColorEntry)));
    if (table == nullptr) {
        std::printf("Can not allocate color table\n");
        return nullptr;
    }
    for (int32_t i = 0; i < count; i++)
        table[i] = ColorEntry{i, colors[size_t(i)]};
    std::qsort(table, size_t(count), sizeof(ColorEntry), CompareColorEntries);
    return table;
}

// The QIV file is written under a temporary name beside the output and
// renamed over it only once every byte was written: a full disk, a failed
// write or a crash of the converter never leaves a truncated QIV file, and a
// file of that name from an earlier run stays as it was. An existing output
// that may not be written is left alone, as writing it in place would have
// failed. The file is not synced to disk first: the sync alone takes a third
// of the time of the largest conversion, and a QIV file lost with its disk
// is made again from its QIM file.
bool SaveQivFile(const char* output, ObjectData* header)
{
    PendingFile pending;
    if (!CanReplace(output) || !pending.Create(output))
        return false;
    QivFile writer;
    bool written = writer.SaveQiv(pending.Name(), header) == 0;
    return pending.CommitClosed(written, PendingSync::NoFsync);
}

}  // namespace

int32_t CompareColorEntries(const void* a, const void* b)
{
    uint32_t ca = static_cast<const ColorEntry*>(a)->color;
    uint32_t cb = static_cast<const ColorEntry*>(b)->color;
    return ca < cb ? -1 : ca > cb ? 1 : 0;
}

int ConverterMain(int argc, char** argv)
{
    if (argc < 2) {
        std::printf("\nQItoQIV v%1.2f by Dravik\n", kConverterVersion);
        PrintLines(Usage);
        return 1;
    }
    ConverterNames names;
    TakeNames(argc, argv, names);
    std::printf("Converting file %s to %s\n", names.input, names.output);
    // No file the conversion reads may be the output it replaces.
    ProtectOutput(names.output, "Can not create QIV file: it is the input file\n");

    // A missing or damaged texture list only leaves the object without
    // textures.
    LoadTextureList(names.textureList);

    int32_t colorCount = 0;
    ColorEntry* colorTable = LoadColorTable(names.colorList, colorCount);
    if (colorTable == nullptr) {
        FreeTextureList();
        return 1;
    }

    int status = 0;
    QimObject object;
    ObjectData* header = object.ReadQim(names.input, colorTable, colorCount, 0);
    if (header == nullptr) {
        std::printf("Can not create QIM object\n");
        status = 1;
    } else if (!SaveQivFile(names.output, header)) {
        std::printf("Can not create QIV file\n");
        status = 1;
    }
    // The writer has freed the tables it wrote; whatever is left goes here.
    FreeObjectData(header);
    std::free(colorTable);
    FreeTextureList();
    return status;
}
