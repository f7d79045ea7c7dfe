#include "tools/polyextract/poly_extractor.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "common/file_name.h"
#include "common/handle_file.h"
#include "common/pending_file.h"
#include "common/tool_support.h"
#include "flt/flt_record.h"
#include "tools/polyextract/polygon_name_list.h"
#include "tools/polyextract/polygon_tree.h"

PolygonNameList polygonNames;

namespace {

// A polygon's name, and each formatted output line, has at most this many
// characters.
constexpr size_t kMaxLine = 1023;

struct PolygonChoice {
    char prefix[kFileNameSize] = "";
    size_t prefixLength = 0;
    bool nameFileGiven = false;
} choice;

// Set when a write to the output failed, so the run does not end as a success.
bool outputFailed = false;

void WriteLine(HandleFile& output, const std::string& line)
{
    if (output.Write(line.c_str(), 0) < 0)
        outputFailed = true;
}

// Formats one output line; false after a message when it would not fit the
// line buffer.
bool FormatLine(std::string& out, const std::string& name, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
bool FormatLine(std::string& out, const std::string& name, const char* format, ...)
{
    char line[kMaxLine + 1];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    if (n < 0 || size_t(n) > kMaxLine) {
        std::printf("Error! Output line of polygon %.40s is longer than %d characters\n", name.c_str(),
                    int(kMaxLine));
        return false;
    }
    out = line;
    return true;
}

// For a polygon node that is chosen: its name (the long ID that follows it,
// else its 8-character ID) and its vertex list record. False when nothing is
// to be written for the node.
bool TakePolygon(const FltBead* node, std::string& name, const FltRecord*& vertexList)
{
    if (FltOpcode(node->record) != FltOp::Polygon)
        return false;
    const FltBead* owner = node;
    if (node->next != nullptr && FltOpcode(node->next->record) == FltOp::LongId) {
        owner = node->next;
        name = FltText(owner->record, 4, owner->record->size - 4);
    } else {
        name = FltText(node->record, 4, 8);
    }
    if (!PolygonChosen(name.c_str()))
        return false;
    if (name.size() > kMaxLine) {
        std::printf("Error! Polygon name %.40s... is longer than %d characters\n", name.c_str(), int(kMaxLine));
        return false;
    }
    const FltBead* child = owner->firstChild;
    if (child == nullptr)
        return false;
    if (FltOpcode(child->record) != FltOp::VertexList) {
        std::printf("Error! Can not find VertexList record\n");
        return false;
    }
    vertexList = child->record;
    return true;
}

int32_t VertexCount(const FltRecord* vertexList) { return (int32_t(FltLength(vertexList)) - 4) / 4; }

// The vertex that the vertex list names in place `index`. An offset at which
// no vertex record begins means the first vertex of the palette, as the
// offset lookup has it; the console says so. Null after a message when the
// palette has no vertex at all.
const FltVertex* ListedVertex(const FltRecord* vertexList, int32_t index, const std::string& name)
{
    int32_t offset = FltInt32(vertexList, 4 + 4 * index);
    const FltVertex* v = VertexAtOffset(offset);
    if (v != nullptr)
        return v;
    v = VertexById(VertexIdAtOffset(offset));
    if (v == nullptr)
        std::printf("Error! Polygon %s names vertex offset %d, but the model has no vertices\n", name.c_str(),
                    offset);
    else
        std::printf("Warning! Polygon %s names vertex offset %d, where no vertex begins; the first vertex is used\n",
                    name.c_str(), offset);
    return v;
}

// Visits every node from node on in walk order: a node, then its children,
// then the rest of its list, then its subface chain. Iterative, so that long
// lists cannot exhaust the stack.
template <typename Visit>
void WalkTree(const FltBead* node, Visit visit)
{
    std::vector<const FltBead*> pending;
    if (node != nullptr)
        pending.push_back(node);
    while (!pending.empty()) {
        const FltBead* cur = pending.back();
        pending.pop_back();
        visit(cur);
        for (const FltBead* link : {cur->firstSubface, cur->next, cur->firstChild})
            if (link != nullptr)
                pending.push_back(link);
    }
}

// --- the main program ---------------------------------------------------------

struct Extractor {
    const char* const* usage;
    const char* extension;
    void (*walk)(HandleFile&, FltBead*);
};

const char* const kLocationUsage[] = {
    "\nPolySpot v1.0 by Dravik\n",
    "Usage: PolySpot fltfile [options]",
    "options:",
    "-ffilename    --> Filename consisting of the polygon name",
    "-nPolygonname --> Polygon to get the location from",
    "-w            --> Display warning when structure size is different",
    nullptr,
};

const char* const kCoordUsage[] = {
    "\nPolyPoints v1.0 by Dravik\n",
    "Usage: PolyPoints fltfile [options]",
    "options:",
    "-ffilename    --> Filename consisting of the polygon name",
    "-nPolygonname --> Polygon to get the coordinate from",
    "-w            --> Display warning when structure size is different",
    nullptr,
};

struct RunState {
    char inputName[kFileNameSize];
    char outputName[kFileNameSize];
    char nameFile[kFileNameSize] = "";
    char prefix[kFileNameSize] = "";
    int32_t warn = 0;
};

// The output is written to a temporary file beside it and renamed into place
// once complete, so a failed run leaves any earlier output as it was. It gets
// the mode a new file gets, whatever the file it replaces.
bool CreateOutput(PendingFile& pending, HandleFile& file, const char* name)
{
    // An existing output that could not be opened for writing (a folder, a
    // file without write permission) is not replaced behind its back either:
    // the run stops here, before anything is read.
    return CanReplace(name) && pending.Create(name, PendingMode::NewFile) && pending.Open(file, 0);
}

void CommitOutput(PendingFile& pending, HandleFile& file, const char* name)
{
    if (!pending.Commit(file, !outputFailed, PendingSync::NoFsync))
        Fatal("Can not write output file %s\n", name);
}

void MakeFileName(char* out, const char* argument, const char* extension)
{
    std::string name(std::strlen(argument) + std::strlen(extension) + 2, '\0');
    ReplaceExtension(argument, extension, name.data());
    CopyName(out, kFileNameSize, name.c_str());
}

void ReadOptions(RunState& run, int32_t argc, char** argv)
{
    // A later option of the same letter overwrites an earlier one.
    for (int32_t i = 2; i < argc; i++) {
        const char* a = argv[i];
        if (a[0] != '-' || a[1] == '\0')
            continue;
        const char* value = a + 2;
        switch (std::tolower((unsigned char)a[1])) {
        case 'f':
            CopyName(run.nameFile, kFileNameSize, value);
            break;
        case 'n':
            if (std::strlen(value) >= kFileNameSize)
                Fatal("Polygon name %s is too long (at most %d characters)\n", value, kFileNameSize - 1);
            std::strcpy(run.prefix, value);
            break;
        case 'w':
            run.warn = 1;
            break;
        default:
            break;
        }
    }
}

void Run(const Extractor& tool, int32_t argc, char** argv)
{
    if (argc < 2) {
        PrintLines(tool.usage);
        std::exit(1);
    }
    static RunState run;
    MakeFileName(run.inputName, argv[1], "FLT");
    MakeFileName(run.outputName, argv[1], tool.extension);
    ReadOptions(run, argc, argv);
    SetPolygonChoice(run.prefix, run.nameFile[0] != '\0');

    // Neither the name file nor the model may be the output.
    ProtectOutput(run.outputName, "Can not open output file %s: it is the input file\n");
    polygonNames.Load(run.nameFile);

    static HandleFile file;
    PendingFile output;
    if (file.OpenRead(run.inputName) == 0)
        Fatal("Can not open input file %s\n", run.inputName);
    if (!CreateOutput(output, file, run.outputName))
        Fatal("Can not open output file %s\n", run.outputName);

    std::printf("Reading data\n");
    int32_t revision = 0;
    if (FindFormatRevision(file, revision) != 0)
        std::exit(1);

    std::printf("Processing data\n");
    static std::vector<FltRecord*> kept;
    static FltRecord* colorTable = nullptr;
    if (ReadModelRecords(file, revision, run.warn, kept, colorTable) != 0) {
        if (file.ReadFailed())
            std::printf("Can not open input file %s\n", run.inputName);
        for (FltRecord* record : kept)
            FreeFltRecord(record);
        FreeFltRecord(colorTable);
        ResetPolygonTree();
        std::exit(1);
    }
    if (colorTable == nullptr)
        std::printf("Error! Can not find Color Table Record\n");

    std::printf("Building tree\n");
    for (FltRecord* record : kept)
        AddToPolygonTree(record);
    kept.clear();

    std::printf("Processing Info\n");
    std::printf("Processing Bead Element\n");
    if (PolygonTreeRoot() != nullptr)
        tool.walk(file, PolygonTreeRoot());

    std::printf("Clean up\n");
    FreeFltRecord(colorTable);
    colorTable = nullptr;
    ResetPolygonTree();
    file.Close(0);
    CommitOutput(output, file, run.outputName);

    std::printf("Done\n");
    std::exit(0);
}

// A failed allocation ends the run in RunToolMain, as in every tool.
[[noreturn]] void ExtractorMain(const Extractor& tool, int32_t argc, char** argv)
{
    Run(tool, argc, argv);
    std::exit(0);
}

}  // namespace

void SetPolygonChoice(const char* prefix, bool nameFileGiven)
{
    std::snprintf(choice.prefix, sizeof choice.prefix, "%s", prefix);
    choice.prefixLength = std::strlen(choice.prefix);
    choice.nameFileGiven = nameFileGiven;
}

int32_t PolygonChosen(const char* name)
{
    if (polygonNames.Matches(name))
        return 1;
    if (choice.prefixLength > 0)
        return std::strncmp(name, choice.prefix, choice.prefixLength) == 0 ? 1 : 0;
    return choice.nameFileGiven ? 0 : 1;
}

int32_t FindFormatRevision(HandleFile& file, int32_t& revision)
{
    revision = 0;
    while (file.Eof(0) == 0) {
        uint8_t head[4];
        if (file.Read(head, 4) != 4)
            break;   // the record reader reports the cut head
        int16_t opcode = int16_t(GetBE16(head));
        int16_t length = int16_t(GetBE16(head + 2));
        if (opcode != FltOp::Header) {
            if (length > 4)
                file.SeekRead(length - 4, 1);
            continue;
        }
        // The revision is the word at byte 12; a header without it, or one
        // whose length reads negative, cannot say which layouts to use.
        if (length < 16) {
            std::printf("Error! Header record length %d is out of range (16 to 32767)\n", int(uint16_t(length)));
            return 1;
        }
        uint8_t* block = static_cast<uint8_t*>(std::calloc(size_t(length), 1));
        if (block == nullptr) {
            std::printf("\nCan not allocate memory for header\n");
            return 1;
        }
        std::memcpy(block, head, 4);
        file.Read(block + 4, length - 4);
        revision = int32_t(GetBE32(block + 12));
        std::free(block);
        break;
    }
    file.SeekRead(0, 0);
    return 0;
}

int32_t ReadModelRecords(HandleFile& file, int32_t revision, int32_t warn, std::vector<FltRecord*>& kept,
                         FltRecord*& colorTable)
{
    while (file.Eof(0) == 0) {
        FltRecord* record = ReadNextFltRecord(file, revision, warn);
        if (record == nullptr)
            return 1;
        SwapFltRecord(record, revision);
        if (SortFltRecord(record)) {
            kept.push_back(record);
        } else if (FltOpcode(record) == FltOp::ColorTable) {
            FreeFltRecord(colorTable);
            colorTable = record;
        } else {
            FreeFltRecord(record);
        }
    }
    return 0;
}

void PrintLocations(HandleFile& output, FltBead* root)
{
    WalkTree(root, [&output](const FltBead* node) {
        std::string name, line;
        const FltRecord* vertexList = nullptr;
        if (!TakePolygon(node, name, vertexList))
            return;
        if (VertexCount(vertexList) < 1) {
            std::printf("Error! Polygon %s must have at least 1 vertex\n", name.c_str());
            return;
        }
        const FltVertex* v = ListedVertex(vertexList, 0, name);
        if (v != nullptr && FormatLine(line, name, "%s = %f, %f, %f\n", name.c_str(), v->x, v->y, v->z))
            WriteLine(output, line);
    });
}

void PrintCoordinates(HandleFile& output, FltBead* root)
{
    WalkTree(root, [&output](const FltBead* node) {
        std::string name;
        const FltRecord* vertexList = nullptr;
        if (!TakePolygon(node, name, vertexList))
            return;
        if (VertexCount(vertexList) <= 2) {
            std::printf("Error! Polygon %s must have at least 3 vertices\n", name.c_str());
            return;
        }
        // The whole array is formatted before any of it is written, so a
        // polygon is written complete or not at all.
        static const char* const kVertexFormats[3] = {"\t{ %f, %f, %f },\n", "\t{ %f, %f, %f },\n",
                                                      "\t{ %f, %f, %f }\n"};
        std::string lines[5];
        if (!FormatLine(lines[0], name, "GLvertex %s[] = {\n", name.c_str()))
            return;
        for (int32_t i = 0; i < 3; i++) {
            const FltVertex* v = ListedVertex(vertexList, i, name);
            if (v == nullptr || !FormatLine(lines[1 + i], name, kVertexFormats[i], v->x, v->y, v->z))
                return;
        }
        lines[4] = "};\n";
        for (const std::string& line : lines)
            WriteLine(output, line);
    });
}

void LocationExtractorMain(int32_t argc, char** argv)
{
    ExtractorMain({kLocationUsage, "LOC", PrintLocations}, argc, argv);
}

void CoordExtractorMain(int32_t argc, char** argv)
{
    ExtractorMain({kCoordUsage, kCoordOutputExtension, PrintCoordinates}, argc, argv);
}
