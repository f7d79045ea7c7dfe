// The registrar's reduced QIM readers: the header, the vertex color patch
// file, the vertex section and the bead tree. They consume exactly the tokens
// that the converter's readers consume, so that every color the converter
// looks up is registered, but they keep nothing except colors and check no
// bead names.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qim/bead.h"
#include "qim/color_list.h"
#include "qim/free_tree.h"
#include "tools/colorreg/color_registrar.h"

ColorScanState ColorScan = {-1, -1, 0, nullptr, 0, nullptr, 0, BeadTokenLimit(0)};
QimStream ColorQimText;

namespace {

// The bead reader's buffers are process-wide, as in the converter, so that a
// deeply nested tree costs little stack per level.
char Token[QimTokenSize];
char BeadName[QimTokenSize];

// The bead tree's reads are charged to its budget, as the converter charges
// its bead reader's (and not its header or vertex reads), so that both
// refuse the same trees: each read adds one, and once the budget is spent
// the tree is refused and every read reports the end. ReadBeadColors opens
// the count.
bool Charging = false;

void RefuseTree(const char* text)
{
    if ((ColorScan.beadError & BeadTreeRefused) == 0)
        std::printf("%s\n", text);
    ColorScan.beadError |= BeadTreeRefused;
}

bool TreeRefused() { return (ColorScan.beadError & BeadTreeRefused) != 0; }

bool Spend()
{
    if (!Charging)
        return true;
    if (TreeRefused())
        return false;
    if (++ColorScan.tokensRead > ColorScan.tokenLimit) {
        RefuseTree(BeadTreeTooLargeText);
        return false;
    }
    return true;
}

int32_t NextToken(char* token)
{
    if (!Spend()) {
        token[0] = '\0';
        return 0;
    }
    return ReadToken(ColorQimText, token);
}

int32_t NextListToken(char* token)
{
    if (!Spend()) {
        token[0] = '\0';
        return 0;
    }
    return ReadListToken(ColorQimText, token);
}

int32_t NextInt(int32_t& value) { return Spend() ? ReadInt(ColorQimText, value) : -1; }

int32_t NextFloat(float& value) { return Spend() ? ReadFloat(ColorQimText, value) : -1; }

void UpperCase(char* text)
{
    for (; *text; text++)
        *text = char(std::toupper((unsigned char)*text));
}

void DropToken()
{
    char dropped[QimTokenSize];
    NextToken(dropped);
}

void DropFloats(int32_t count)
{
    float value = 0.0f;
    for (int32_t i = 0; i < count; i++)
        NextFloat(value);
}

// A "%d" read that fails leaves its text in place, so every later one fails
// on the same text: stopping at the first failure consumes what the whole
// run of reads would, without looping over a count read from the file.
void DropInts(int32_t count)
{
    int32_t value = 0;
    for (int32_t i = 0; i < count; i++)
        if (NextInt(value) != 1)
            return;
}

// Reads where the converter keeps the values it reads: every one is read
// (and charged), whether the one before parsed or not.
void DropEveryInt(int32_t count)
{
    int32_t value = 0;
    for (int32_t i = 0; i < count; i++)
        NextInt(value);
}

} // namespace

// --- header -----------------------------------------------------------------

// HeaderBead: Anim, Disa, Dyna and Text name things the registrar does not
// need. The header ends where the converter's ends: at ZZZZ, or at its first
// Dyna or Patc entry, so that both take the same Bead and Vert entries.
int32_t ReadHeaderColors()
{
    int32_t at = FindSection(ColorQimText, "HeaderBead");
    if (at < 0)
        return 1;
    ColorQimText.Seek(at, 0);
    char token[QimTokenSize];
    char value[QimTokenSize];
    while (NextListToken(token)) {
        switch (KeyWord(token)) {
        case KeyWord("Dyna"):
            return NextToken(value) ? 0 : 1;
        case KeyWord("Anim"):
        case KeyWord("Disa"):
        case KeyWord("Text"):
            NextToken(value);
            break;
        case KeyWord("Scal"):
            DropFloats(1);
            break;
        case KeyWord("TSet"):
            DropInts(1);
            break;
        case KeyWord("Bead"):
            if (NextToken(value))
                ColorScan.beadSection = FindSection(ColorQimText, value);
            break;
        case KeyWord("Vert"):
            if (NextToken(value))
                ColorScan.vertexSection = FindSection(ColorQimText, value);
            break;
        case KeyWord("Patc"):
            return NextToken(value) ? ReadPatchColors(value) : 1;
        default:
            break;
        }
    }
    return QimTextError != 0 ? 1 : 0;
}

// --- vertex color patch file --------------------------------------------------

namespace {

enum PatchRead { PatchRecordRead, PatchEnd, PatchCut, PatchNameTooLong };

// One record "id name red green blue alpha". The fields keep their values
// from record to record, so a number that does not parse keeps the value
// before (its text is taken by the next read), alike in both passes.
PatchRead NextPatchRecord(StreamFile& file, PatchRecord& record)
{
    if (file.Scan("%d", &record.id) < 0)
        return PatchCut;
    if (record.id == -1)
        return PatchEnd;
    bool cut;
    if (ScanToken(file, record.name, &cut) == 0)
        return PatchCut;
    if (cut)
        return PatchNameTooLong;
    for (float* c : {&record.red, &record.green, &record.blue, &record.alpha})
        if (file.Scan("%f", c) < 0)
            return PatchCut;
    return PatchRecordRead;
}

// A patch file that does not open, or could not be read to its end.
int32_t PatchFileUnreadable()
{
    std::printf("Can not open Vertex Color Patch file!\n");
    return 1;
}

} // namespace

// Two passes, as the converter reads it: one to count the records, one to
// fill the array, registering each record's color as it is read. A file that
// ends before its -1, or holds a name longer than 255 characters, may have
// lost records; the converter refuses it whole, and so does the registrar,
// before registering anything from it. (StreamFile opens only a regular
// file: a device or a pipe could be endless.)
int32_t ReadPatchColors(const char* fileName)
{
    std::free(ColorScan.patches);
    ColorScan.patches = nullptr;
    ColorScan.patchCount = 0;
    StreamFile file;
    if (file.Open(fileName, 0) == nullptr)
        return PatchFileUnreadable();
    PatchRecord record = {};
    PatchRead got;
    int32_t found = 0;
    while ((got = NextPatchRecord(file, record)) == PatchRecordRead && found < INT32_MAX)
        found++;
    if (file.ReadFailed())
        return PatchFileUnreadable();
    if (got == PatchNameTooLong) {
        std::printf("Vertex Color Patch file holds a name longer than 255 characters!\n");
        return 1;
    }
    if (got != PatchEnd) {
        std::printf("Vertex Color Patch file ends before its -1!\n");
        return 1;
    }
    ColorScan.patches = static_cast<PatchRecord*>(std::calloc(found > 0 ? size_t(found) : 1, sizeof(PatchRecord)));
    if (ColorScan.patches == nullptr) {
        std::printf("Can not allocate memory for Vertex Color Patch!\n");
        return 1;
    }
    file.Seek(0, 0);
    record = PatchRecord{};
    while (ColorScan.patchCount < found && NextPatchRecord(file, record) == PatchRecordRead) {
        PatchRecord& r = ColorScan.patches[ColorScan.patchCount++];
        r = record;
        UpperCase(r.name);
        RegisterColor(PackFloatColor(r.red, r.green, r.blue, r.alpha));
    }
    if (file.ReadFailed()) {
        std::free(ColorScan.patches);
        ColorScan.patches = nullptr;
        ColorScan.patchCount = 0;
        return PatchFileUnreadable();
    }
    return 0;
}

// --- vertex section -------------------------------------------------------------

// The counting pass takes the tokens exactly equal to VertexNum; the reading
// pass tests the fields of each vertex in the fixed order Vert, Coor, Norm,
// Text, Colo, each at most once, so a field out of order ends the vertex and
// a token that is no field is never consumed. The color components carry
// over from the vertex before, as the converter's do.
int32_t ReadVertexColors()
{
    if (ColorScan.vertexSection < 0)
        return -1;
    ColorQimText.Seek(ColorScan.vertexSection, 0);
    char token[QimTokenSize];
    int32_t count = 0;
    while (NextListToken(token))
        if (IsWholeToken(token, "VertexNum") && count < INT32_MAX)
            count++;
    if (QimTextError != 0)
        return -2;

    ColorQimText.Seek(ColorScan.vertexSection, 0);
    NextToken(token);
    float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int32_t k = 0; k < count && QimTextError == 0; k++) {
        if (IsKeyword(token, "Vert")) {
            DropInts(1);
            NextToken(token);
        }
        if (IsKeyword(token, "Coor")) {
            DropFloats(3);
            NextToken(token);
        }
        if (IsKeyword(token, "Norm")) {
            DropFloats(3);
            NextToken(token);
        }
        if (IsKeyword(token, "Text")) {
            DropFloats(2);
            NextToken(token);
        }
        if (IsKeyword(token, "Colo")) {
            for (float& c : color)
                NextFloat(c);
            NextToken(token);
            RegisterColor(PackFloatColor(color[0], color[1], color[2], color[3]));
        }
    }
    return QimTextError != 0 ? -2 : 0;
}

// --- bead tree --------------------------------------------------------------------

namespace {

// The converter's float32 constant 1/65535.
constexpr float InverseOf65535 = 1.0f / 65535.0f;
static_assert(InverseOf65535 == 0x1.000100p-16f);

Bead* ReadBeadList(int32_t level, bool subfaces = false);

// A missing section of the tree: the section finder has printed its message.
bool MissingSection()
{
    ColorScan.beadError |= BeadSectionMissing;
    return false;
}

// A bead of a subface list that is not a polygon: the tree is refused as
// the converter refuses it, before the bead's data is read, and every list
// ends at once.
bool RefuseInSubfaces(const char* name)
{
    if (!TreeRefused())
        std::printf("%s\n", SubfaceNotPolygonText(name).c_str());
    ColorScan.beadError |= BeadNotPolygon | BeadTreeRefused;
    return false;
}

// Subf section: the bead list of the named section is read as a subface
// list and its nodes dropped; the stream comes back to the attribute list.
bool ReadSubfaces(int32_t level)
{
    if (!NextToken(Token))
        return false;
    int32_t back = ColorQimText.Tell();
    int32_t at = FindSection(ColorQimText, Token);
    if (at < 0)
        return MissingSection();
    ColorQimText.Seek(at, 0);
    FreeBeadNodes(ReadBeadList(level + 1, true));
    ColorQimText.Seek(back, 0);
    return !TreeRefused();
}

// Poly record: one token, the corner count and the corners, then the
// attribute list. Exactly one color is registered per polygon, its final
// color: Colo r g b a (a later one replaces an earlier one), its alpha
// replaced from a non-zero Tran at the end token. The components start at 0
// for each polygon and a component that does not parse keeps its value.
bool ReadPolygonColors(int32_t level)
{
    DropToken();
    int32_t corners = 0;
    NextInt(corners);
    DropInts(corners);
    int32_t rgba[4] = {0, 0, 0, 0};
    int32_t tran = 0;
    PackedColor color = 0;
    float transparency = 0.0f;
    while (NextListToken(Token)) {
        switch (KeyWord(Token)) {
        case KeyWord("Colo"):
            for (int32_t& c : rgba)
                NextInt(c);
            color = PackIntColor(rgba[0], rgba[1], rgba[2], rgba[3]);
            break;
        case KeyWord("Obje"):
            DropInts(1);
            break;
        case KeyWord("Text"):
            DropEveryInt(2);
            break;
        case KeyWord("Tran"):
            NextInt(tran);
            transparency = float(tran & 0xFFFF) * InverseOf65535;
            break;
        case KeyWord("Subf"):
            if (!ReadSubfaces(level))
                return false;
            break;
        default:   // Bill, Tree, NoSh, TwoS, Wire take no operands
            break;
        }
    }
    // A polygon the converter's reader does not finish looks no color up.
    if (QimTextError != 0 || TreeRefused())
        return false;
    if (transparency != 0.0f)
        color = (color & 0x00FFFFFF) | uint32_t(int32_t(double(transparency) * 255.0)) << 24;
    RegisterColor(color);
    return true;
}

// Info record: the same shape as a polygon; everything is dropped except
// what reading its subface sections registers.
bool ReadInfoRecord(int32_t level)
{
    DropToken();
    int32_t count = 0;
    NextInt(count);
    DropInts(count);
    while (NextListToken(Token)) {
        switch (KeyWord(Token)) {
        case KeyWord("Colo"):
            DropInts(4);
            break;
        case KeyWord("Obje"):
        case KeyWord("Tran"):
            DropInts(1);
            break;
        case KeyWord("Text"):
            DropInts(2);
            break;
        case KeyWord("Subf"):
            if (!ReadSubfaces(level))
                return false;
            break;
        default:
            break;
        }
    }
    return QimTextError == 0;
}

// Degr: the DOF keyword list up to ZZZZ, keywords compared whole; any other
// token is skipped by itself.
struct DofKeyword {
    const char* name;
    int32_t floats;
    int32_t ints;
};

const DofKeyword DofKeywords[] = {
    {"Origin", 3, 0},       {"PointXAxis", 3, 0},   {"PointXYPlane", 3, 0}, {"Yaw", 4, 0},
    {"Pitch", 4, 0},        {"Roll", 4, 0},         {"Scale", 4, 0},        {"XTranslation", 4, 0},
    {"YTranslation", 4, 0}, {"ZTranslation", 4, 0}, {"XAxis", 3, 0},        {"YAxis", 3, 0},
    {"ZAxis", 3, 0},        {"AxisRotation", 0, 3},
};

void DropDofList()
{
    while (NextListToken(Token))
        for (const DofKeyword& k : DofKeywords)
            if (IsWholeToken(Token, k.name)) {
                DropFloats(k.floats);
                DropEveryInt(k.ints);
                break;
            }
}

// The data that follows each type keyword, read and dropped. Polygon and
// Info records are read by their own readers; Grou, Obje and unknown types
// have no data.
void DropTypeData(uint32_t type)
{
    switch (type) {
    case KeyWord("Degr"):
        DropDofList();
        break;
    case KeyWord("Swit"):
        for (int i = 0; i < 4; i++)
            DropToken();
        break;
    case KeyWord("Matr"):
        DropToken();
        DropFloats(16);
        break;
    case KeyWord("Sphe"):
        DropToken();
        DropFloats(1);
        break;
    case KeyWord("Box"):
        DropToken();
        DropFloats(3);
        DropToken();
        DropFloats(3);
        break;
    case KeyWord("BSP"):
        DropToken();
        DropFloats(4);
        break;
    default:
        break;
    }
}

enum EntryRead { EntryDone, EntryInclude, EntryFailed };

// One bead list entry after its Bead keyword: the bead's section (an include,
// a Name record or a bead without record) and its optional Chil part. For an
// include, *include is the position of the included list. In a subface list
// only a Poly record is read.
EntryRead ReadEntry(Bead* bead, int32_t level, bool subfaces, int32_t* include)
{
    int32_t beforeName = ColorQimText.Tell();
    if (!NextToken(Token))
        return EntryFailed;
    int32_t afterName = ColorQimText.Tell();
    int32_t at = FindSection(ColorQimText, Token);
    if (at < 0) {
        MissingSection();
        return EntryFailed;
    }
    ColorQimText.Seek(at, 0);
    if (!NextToken(Token))
        return EntryFailed;
    // An include: the included section's list becomes the rest of the chain,
    // and the entry's own Chil part and the outer list are never read. The
    // converter reads the name and finds the section once more, and so does
    // the registrar, so that both charge the same reads.
    if (IsKeyword(Token, "Bead")) {
        ColorQimText.Seek(beforeName, 0);
        NextToken(Token);
        at = FindSection(ColorQimText, Token);
        if (at < 0) {
            MissingSection();
            return EntryFailed;
        }
        if (subfaces) {
            RefuseInSubfaces(Token);
            return EntryFailed;
        }
        *include = at;
        return EntryInclude;
    }
    uint32_t type = 0;
    if (IsKeyword(Token, "Name")) {
        NextToken(BeadName);
        UpperCase(BeadName);   // the converter's name rules would test it; unused here
        DropToken();
        if (NextToken(Token))
            type = KeyWord(Token);
        if (subfaces && type != KeyWord("Poly") && QimTextError == 0 && !TreeRefused()) {
            RefuseInSubfaces(BeadName);
            return EntryFailed;
        }
    } else if (subfaces) {
        // The section's name, read again for the message.
        ColorQimText.Seek(beforeName, 0);
        ReadToken(ColorQimText, Token);
        RefuseInSubfaces(Token);
        return EntryFailed;
    }
    if (type == KeyWord("Poly")) {
        if (!ReadPolygonColors(level))
            return EntryFailed;
    } else if (type == KeyWord("Info")) {
        if (!ReadInfoRecord(level))
            return EntryFailed;
    } else {
        DropTypeData(type);
    }
    if (QimTextError != 0 || TreeRefused())
        return EntryFailed;

    ColorQimText.Seek(afterName, 0);
    if (!NextToken(Token) || !IsKeyword(Token, "Chil"))
        return EntryDone;
    if (!NextToken(Token) || Token[0] == '0')
        return EntryDone;
    int32_t back = ColorQimText.Tell();
    int32_t child = FindSection(ColorQimText, Token);
    if (child < 0) {
        // Object and group beads may lack their child section.
        if (type == KeyWord("Obje") || type == KeyWord("Grou"))
            return EntryDone;
        MissingSection();
        return EntryFailed;
    }
    ColorQimText.Seek(child, 0);
    bead->child = ReadBeadList(level + 1);
    ColorQimText.Seek(back, 0);
    return TreeRefused() ? EntryFailed : EntryDone;
}

// A bead list: entries up to the first token that is not Bead (consumed).
// Siblings and includes are followed in a loop, child and subface lists by
// recursion one level deeper; an entry that fails is dropped and ends its
// list, and the enclosing lists go on.
Bead* ReadBeadList(int32_t level, bool subfaces)
{
    Bead* first = nullptr;
    Bead** link = &first;
    for (;;) {
        if (TreeRefused())
            break;
        if (level > BeadNestingLimit) {
            RefuseTree(BeadNestingText());
            break;
        }
        if (!NextToken(Token) || !IsKeyword(Token, "Bead"))
            break;
        Bead* bead = NewRecord<Bead>();
        if (bead == nullptr) {
            std::printf("Can not allocate bead memory\n");
            break;
        }
        int32_t include = -1;
        EntryRead got = ReadEntry(bead, level, subfaces, &include);
        if (got == EntryFailed) {
            FreeBeadNodes(bead);
            break;
        }
        *link = bead;
        link = &bead->next;
        if (got == EntryInclude) {
            ColorQimText.Seek(include, 0);
            level++;
        }
    }
    return first;
}

} // namespace

Bead* ReadBeadColors()
{
    ColorScan.tokensRead = 0;
    Charging = true;
    Bead* first = ReadBeadList(0);
    Charging = false;
    return first;
}

// A child list is a left subtree and the sibling chain a right one.
void FreeBeadNodes(Bead* bead) { FreeTreeByRotation<Bead, &Bead::child, &Bead::next>(bead); }
