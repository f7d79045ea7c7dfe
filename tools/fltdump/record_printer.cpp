/*
 * Prints an OpenFlight model as readable text, record by record. RecordPrinterMain takes the file
 * name from the command line or the console, then reads, byte-swaps, prints and frees one record
 * at a time. PrintRecord chooses the layout by opcode and fetches fields at fixed byte offsets
 * counted from the start of the record, its four head bytes included. Nesting levels and the
 * polygon and vertex numbering live in file-level counters that carry over from record to record,
 * so records have to be printed in file order.
 */
#include "tools/fltdump/record_printer.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "common/handle_file.h"
#include "common/tool_support.h"
#include "flt/flt_record.h"

namespace {

// Where the printer stands in the model. All start at 0.
int32_t pushLevel;
// Raised by opcode 19 and lowered by opcode 20, apart from pushLevel.
int32_t subfaceLevel;
// Number of the next polygon; a header record sets it back to 0.
int32_t polygonNumber;
// Number of the next vertex; record 67 sets it back to 0 together with vertexOffset.
int32_t vertexNumber;
int32_t vertexOffset;   // of the next vertex in the palette, by the old record sizes

struct OpcodeName {
    int16_t opcode;
    const char* name;
};

// Names of the records that PrintRecord reports as unsupported.
const OpcodeName kOpcodeNameTable[] = {
    {50, "OPCODE_VECTOR"},
    {60, "OPCODE_REPLICATE_CODE"},
    {61, "OPCODE_LOCAL_INSTANCE"},
    {62, "OPCODE_LOCAL_INSTANCE_LIBRARY"},
    {76, "OPCODE_ROTATE_ABOUT_EDGE_TRANSFORM"},
    {77, "OPCODE_SCALE_TRANSFORM"},
    {79, "OPCODE_SCALE_WITH_INDEPENDENT_XYZ_SCALE"},
    {81, "OPCODE_ROTATE_AND_OR_SCALE_TRANSFORM"},
    {83, "OPCODE_EYEPOINT_AND_TRACKPLANE_POSITION"},
    {87, "OPCODE_ROAD_SEGMENT"},
    {88, "OPCODE_ROAD_ZONE"},
    {89, "OPCODE_MORPHING_VERTEX_LIST"},
    {90, "OPCODE_LINKAGE_RECORD"},
    {91, "OPCODE_SOUND_BEAD"},
    {92, "OPCODE_ROAD_PATH_BEAD"},
    {93, "OPCODE_SOUND_PALETTE"},
    {94, "OPCODE_GENERAL_MATRIX_TRANSFORM"},
    {95, "OPCODE_TEXT_BEAD"},
    {97, "OPCODE_LINE_STYLE_RECORD"},
    {98, "OPCODE_CLIPPING_QUADRILATERAL_BEAD"},
    {101, "OPCODE_LIGHT_SOURCE_RECORD"},
    {102, "OPCODE_LIGHT_SOURCE_PALETTE"},
    {103, "OPCODE_DELAUNAY_HEADER"},
    {104, "OPCODE_DELAUNAY_POINTS"},
    {106, "OPCODE_BOUNDING_CYLINDER"},
    {108, "OPCODE_BOUNDING_VOLUME_CENTER"},
    {109, "OPCODE_BOUNDING_VOLUME_ORIENTATION"},
    {112, "OPCODE_TEXTURE_MAPPING_PALETTE"},
    {114, "OPCODE_COLOR_NAME_PALETTE"},
    {115, "OPCODE_CONTINUOUSLY_ADAPTIVE_TERRAIN"},
    {116, "OPCODE_CAT_DATA"},
    {122, "OPCODE_PUSH_ATTRIBUTE"},
    {123, "OPCODE_POP_ATTRIBUTE"},
};

// Widths of the text fields: an ID, the header's date, a file name.
constexpr int32_t kIdWidth = 8;
constexpr int32_t kDateWidth = 32;
// In a texture reference the path starts at byte 4, so 200 bytes end exactly where the field at
// 204 begins.
constexpr int32_t kPathWidth = 200;

// Prints three consecutive 8-byte doubles: offset 8 reads bytes 8, 16 and 24. The format must hold
// exactly three floating-point conversions, since the compiler cannot check a format passed in as
// a variable.
void PrintTriple(const char* format, const FltRecord* r, int32_t offset)
{
    std::printf(format, FltDouble(r, offset), FltDouble(r, offset + 8), FltDouble(r, offset + 16));
}

void PrintPolygon(const FltRecord* r)
{
    std::printf("-----Polygon %d ", polygonNumber);
    // The field is fetched unsigned, so a value of 8000 hex or more prints as four digits without
    // sign extension.
    std::printf("PrimaryColor %x ", unsigned(FltUInt16(r, 20)));
    std::printf("SecondaryColor %x ", unsigned(FltUInt16(r, 22)));
    std::printf("TextureNo %d\n", FltInt16(r, 28));
    std::printf("DetailTextureNo %d ", FltInt16(r, 26));
    std::printf("TexWhite %d ", FltInt8(r, 19));
    std::printf("TemplateTransparency %d\n", FltInt8(r, 25));
    std::printf("PackedPrimaryColor %x ", unsigned(FltInt32(r, 56)));
    std::printf("PackedSecondaryColor %x\n", unsigned(FltInt32(r, 60)));
    // Raised after printing, so the first polygon after a header is number 0.
    polygonNumber++;
}

void PrintColorTable(const FltRecord* r, int32_t length)
{
    // The number in this heading is the record's length in bytes, not a count of colors.
    std::printf("-----Color_Table %d\n", length);
    // 512 four-byte values start at byte 132, the last at 132 + 4 * 511 = 2176. A newline after
    // every eighth gives 64 rows.
    for (int32_t i = 0; i < 512; i++)
        std::printf("%x%s", unsigned(FltInt32(r, 132 + 4 * i)), i % 8 == 7 ? "\n" : " ");
}

void PrintMatrix(const FltRecord* r)
{
    // A matrix record shorter than its 16 floats reads zeros for the rest.
    std::printf("Transformation Matrix\n");
    for (int32_t row = 0; row < 4; row++) {
        // Each row is four 4-byte floats after the record head: row 2 starts at 4 + 32 = 36 and
        // reads 36, 40, 44 and 48.
        int32_t at = 4 + 16 * row;
        std::printf("%f %f %f %f\n", FltFloat(r, at), FltFloat(r, at + 4), FltFloat(r, at + 8),
                    FltFloat(r, at + 12));
    }
}

void PrintExternalReference(const FltRecord* r)
{
    // The text is kept in a named string because printf gets a pointer into its characters.
    std::string path = FltText(r, 4, kPathWidth);
    std::printf("Ext filename %s\n", path.c_str() + BaseNameOffset(path.c_str()));
}

// Prints the number and offset of the current vertex, then moves both on to the next one. The
// format must take two integers. recordSize is the caller's fixed size for the vertex type, not
// the length the record states.
void PrintVertexHead(const char* format, int32_t recordSize)
{
    std::printf(format, vertexNumber, vertexOffset);
    vertexNumber++;
    vertexOffset += recordSize;
}

void PrintNormal(const FltRecord* r)
{
    // The normal's three floats follow the coordinates, whose doubles fill bytes 8 to 31. Both
    // vertex types with a normal keep it here.
    std::printf("nx = %f ny = %f nz = %f\n", FltFloat(r, 32), FltFloat(r, 36), FltFloat(r, 40));
}

void PrintVertexList(const FltRecord* r, int32_t length)
{
    // What follows the 4-byte head is a list of 4-byte offsets: a length of 20 gives 4 entries. A
    // record with no body gives 0 and prints just the heading.
    int32_t n = (length - 4) / 4;
    std::printf("-----VertexList TotalVertices %d ", n);
    std::printf(" Vertex Offset");
    for (int32_t i = 0; i < n; i++)
        std::printf(" %d", FltInt32(r, 4 + 4 * i));
    std::printf("\n");
}

void PrintUnsupported(int32_t opcode, int32_t length)
{
    std::printf("\n-----Unsupported Record Type!!!\n");
    std::printf("Record type is ");
    PrintOpcodeName(opcode);
    std::printf(" Record len is %d\n", length);
}

// Reads one word from the console, as "%s" does: blanks skipped, then up to
// the next blank. Empty at the end of the input.
std::string ReadWord()
{
    // The blank that ends the word is consumed as well; the rest of the input line stays unread.
    std::string word;
    // An int, so that EOF stays distinct from every character.
    int c;
    // Leaves c at the first character of the word, or at EOF; the next loop therefore stores c
    // before it reads on.
    while ((c = ConsoleGet()) != EOF && std::isspace(c))
        ;
    for (; c != EOF && !std::isspace(c); c = ConsoleGet())
        word.push_back(char(c));
    return word;
}

}  // namespace

void PrintOpcodeName(int32_t opcode)
{
    for (const OpcodeName& n : kOpcodeNameTable) {
        if (n.opcode == opcode) {
            std::printf("%s (%d)", n.name, opcode);
            return;
        }
    }
    // Reached by opcodes that neither PrintRecord nor the table knows: opcode 73 prints as
    // OPCODE_UNKNOWN (73).
    std::printf("OPCODE_UNKNOWN (%d)", opcode);
}

// Expects a record that SwapFltRecord has already converted. Besides printing, it updates the
// counters, so printing the same record twice would shift the numbering of those after it.
void PrintRecord(const FltRecord* r)
{
    int32_t opcode = FltOpcode(r);
    int32_t length = FltLength(r);
    switch (opcode) {
    case 1:
        std::printf("-----Header %s  is created on %s", FltText(r, 4, kIdWidth).c_str(), FltText(r, 20, kDateWidth).c_str());
        std::printf("Unit used = %d\n", FltInt8(r, 62));
        // A new header starts the nesting and the polygon numbering afresh.
        pushLevel = 0;
        polygonNumber = 0;
        break;
    case 2:
        std::printf("-----Group %s\n", FltText(r, 4, kIdWidth).c_str());
        break;
    case 4:
        std::printf("-----Object %s\n", FltText(r, 4, kIdWidth).c_str());
        break;
    case 5:
        PrintPolygon(r);
        break;
    case 10:
        // Push raises the level before printing and pop lowers it before printing, so the first
        // push shows 1 and its matching pop shows 0: a pop shows the level it returns to.
        std::printf("-----Push %d\n", ++pushLevel);
        break;
    case 11:
        std::printf("-----Pop %d\n", --pushLevel);
        break;
    case 19:
        std::printf("-----Push SubFace %d\n", ++subfaceLevel);
        break;
    case 20:
        std::printf("-----Pop SubFace %d\n", --subfaceLevel);
        break;
    case 32:
        PrintColorTable(r, length);
        break;
    case 33:
        // The reader's extra zero byte ends the text at the latest.
        std::printf("-----LongID %s\n", FltText(r, 4, r->size - 4).c_str());
        break;
    case 49:
        PrintMatrix(r);
        break;
    case 55:
        std::printf("-----BSP %s\n", FltText(r, 4, kIdWidth).c_str());
        // The plane's four coefficients are doubles that fill bytes 16 to 47.
        std::printf("a = %f b = %f c = %f d = %f\n", FltDouble(r, 16), FltDouble(r, 24), FltDouble(r, 32),
                    FltDouble(r, 40));
        break;
    case 63:
        PrintExternalReference(r);
        break;
    case 64:
        std::printf("-----TextureReference %s ", FltText(r, 4, kPathWidth).c_str());
        // These three integers follow directly after the 200-byte path.
        std::printf("%x %d %d\n", unsigned(FltInt32(r, 204)), FltInt32(r, 208), FltInt32(r, 212));
        break;
    case 66:
        std::printf("-----Material %d\n", length);
        break;
    case 67:
        std::printf("-----Shared_Vertex %d\n", FltInt32(r, 4));
        // The first vertex comes after this 8-byte record: its 4-byte head and the integer printed
        // above. Vertex records of opcodes 68, 70 and 71 that follow then get offsets 8, 8 + 40 =
        // 48 and 48 + 56 = 104.
        vertexOffset = 8;
        vertexNumber = 0;
        break;
    case 68:
        PrintVertexHead("-----Vertex_Coordinate %d Offset %d\n", 40);
        PrintTriple("x = %f y = %f z = %f\n", r, 8);
        break;
    case 69:
        PrintVertexHead("-----Vertex_Normal %d Offset %d\n", 48);
        PrintTriple("x = %f y = %f z = %f\n", r, 8);
        PrintNormal(r);
        break;
    case 70:
        PrintVertexHead("-----Vertex_Texture_Normal %d Offset %d\n", 56);
        // No newline in this format: the texture coordinates continue the line.
        PrintTriple("x = %f y = %f z = %f", r, 8);
        std::printf("v = %f v = %f\n", FltFloat(r, 44), FltFloat(r, 48));
        PrintNormal(r);
        break;
    case 71:
        PrintVertexHead("-----Vertex_Texture %d Offset %d\n", 48);
        PrintTriple("x = %f y = %f z = %f ", r, 8);
        // Without a normal the texture coordinates follow the position directly, at 32; in opcode
        // 70 the normal comes first and they start at 44.
        std::printf("u = %f v = %f\n", FltFloat(r, 32), FltFloat(r, 36));
        break;
    case 72:
        PrintVertexList(r, length);
        break;
    case 74:
        std::printf("-----Bounding Box\n");
        // Two corners of 24 bytes each, at 8 and 32.
        PrintTriple("Minimum %f %f %f\n", r, 8);
        PrintTriple("Maximum %f %f %f\n", r, 32);
        break;
    case 78:
        std::printf("-----Translate Transform\n");
        PrintTriple("Reference From Point %f %f %f\n", r, 8);
        PrintTriple("Delta %f %f %f\n", r, 32);
        break;
    case 80:
        std::printf("-----Rotate About Point Transform\n");
        PrintTriple("Center %f %f %f\n", r, 8);
        std::printf("Axis %f %f %f Angle %f\n", FltFloat(r, 32), FltFloat(r, 36), FltFloat(r, 40), FltFloat(r, 44));
        // The same integer is shown in both forms; the cast is needed because %f expects a double.
        std::printf("temp %f %d\n", double(FltInt32(r, 4)), FltInt32(r, 4));
        break;
    case 82:
        std::printf("-----Put Transform\n");
        // Five points of three doubles lie 24 bytes apart, from 8 to 104. The last ends at byte
        // 127, so the doubles printed on the final line start at 128.
        PrintTriple("FromOrigin %f %f %f\n", r, 8);
        PrintTriple("FromAlign %f %f %f\n", r, 32);
        PrintTriple("FromTrack %f %f %f\n", r, 56);
        PrintTriple("ToAlign %f %f %f\n", r, 80);
        PrintTriple("ToTrack %f %f %f\n", r, 104);
        std::printf("temp %f %f %f %d\n", FltDouble(r, 128), FltDouble(r, 136), FltDouble(r, 144), FltInt32(r, 4));
        break;
    default:
        // An unsupported record is reported and the run goes on with the next one.
        PrintUnsupported(opcode, length);
        break;
    }
}

int RecordPrinterMain(int argc, char** argv)
{
    BeginStdoutProduct();
    std::printf("\nRecordView v1.0 by Dravik\n\n");
    char name[kFileNameSize];
    if (argc > 1) {
        CopyName(name, sizeof name, argv[1]);
    } else {
        std::printf("Please enter flt file --> ");
        // The prompt has no newline, so without the flush it could stay in the buffer while
        // ReadWord waits for input.
        std::fflush(stdout);
        CopyName(name, sizeof name, ReadWord().c_str());
    }

    HandleFile file;
    if (!file.OpenRead(name))
        Fatal("Can not open input file %s\n", name);
    // The printer always reads the old layouts, whatever the model's revision.
    while (file.Eof(0) == 0) {
        // The same revision goes to the reader and to SwapFltRecord below, so both work on the
        // same layout.
        FltRecord* record = ReadNextFltRecord(file, kLastOldFormatRevision, 0);
        // This test has to come first: a null record after a read error names the file, while any
        // other null ends the run with an empty message.
        if (record == nullptr && file.ReadFailed())
            Fatal("Can not open input file %s\n", name);
        if (record == nullptr)
            Fatal("%s", "");
        // The conversion has to come before PrintRecord, which reads the opcode, length and fields
        // as host values.
        SwapFltRecord(record, kLastOldFormatRevision);
        PrintRecord(record);
        // The loop owns the record; PrintRecord keeps no pointer to it.
        FreeFltRecord(record);
    }
    return EndStdoutProduct(0);
}
