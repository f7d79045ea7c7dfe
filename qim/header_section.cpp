// The header section HeaderBead and the two side files that it may name.
#include <cctype>
#include <cstdlib>
#include <string>

#include "qim/color_list.h"
#include "qim/print_message.h"
#include "qim/qim_object.h"
#include "qim/qim_text.h"

// header := "HeaderBead" { entry } ( "ZZZZ" | "Dyna" file | "Patc" file )
// entry  := ("Anim" | "Bead" | "Text" | "Vert") name | "Disa" number
//         | "Scal" float | "TSet" int | any other token
int32_t QimObject::ReadHeaderBead()
{
    int32_t position = FindSection(qimText, "HeaderBead");
    if (position < 0)
        return 1;
    qimText.Seek(position, 0);
    char token[QimTokenSize];
    char value[QimTokenSize];
    // Entries may repeat: a later section name, scale or set count replaces
    // the earlier one, while Disa numbers accumulate. A side file entry is
    // the header's last: nothing after it is read.
    while (ReadListToken(qimText, token)) {
        switch (KeyWord(token)) {
        case KeyWord("Anim"):
            if (ReadToken(qimText, value))
                animationResult = CompileScript(value);
            break;
        case KeyWord("Bead"):
            if (ReadToken(qimText, value))
                beadSection = FindSection(qimText, value);
            break;
        case KeyWord("Text"):
            if (ReadToken(qimText, value))
                textureSection = FindSection(qimText, value);
            break;
        case KeyWord("Vert"):
            if (ReadToken(qimText, value))
                vertexSection = FindSection(qimText, value);
            break;
        case KeyWord("Disa"):
            if (ReadToken(qimText, value))
                header->flags |= uint32_t(ParseNumber(value));
            break;
        case KeyWord("Scal"):
            ReadFloat(qimText, scale);
            break;
        case KeyWord("TSet"):
            ReadInt(qimText, header->textureSetCount);
            break;
        case KeyWord("Dyna"):
            return ReadToken(qimText, value) ? ReadDynamicVertexFile(value) : 1;
        case KeyWord("Patc"):
            return ReadToken(qimText, value) ? ReadVertexColorPatchFile(value) : 1;
        default:
            break;
        }
    }
    // Either the end token, or the file ended inside the header.
    return QimTextError != 0 ? 1 : 0;
}

namespace {

// One record of a side file as it is read. The fields keep their values from
// record to record, so a number that does not parse leaves the value of the
// record before (and its text is taken by the next read), in both passes
// alike.
struct SideRecord {
    int32_t id = 0;
    char name[kSideNameSize] = {};
    float color[4] = {};
};

enum SideRead { SideRecordRead, SideEnd, SideCut, SideNameTooLong };

SideRead NextSideRecord(StreamFile& file, bool withColor, SideRecord& record)
{
    if (file.Scan("%d", &record.id) < 0)
        return SideCut;
    if (record.id == -1)
        return SideEnd;
    bool cut;
    if (ScanToken(file, record.name, &cut) == 0)
        return SideCut;
    if (cut)
        return SideNameTooLong;
    if (withColor)
        for (float& c : record.color)
            if (file.Scan("%f", &c) < 0)
                return SideCut;
    return SideRecordRead;
}

struct SideFileKind {
    const char* title;   // as the messages name the file
    bool withColor;
};

// A side file that does not open, or could not be read to its end.
int32_t SideFileUnreadable(const SideFileKind& kind)
{
    PrintMessage((std::string("Can not open ") + kind.title + " file!").c_str());
    return 1;
}

// Both side files are read in two passes: one to count the records, one to
// fill an array of that size. A file that ends before its -1 (or inside a
// record), or holds a name longer than the record's field, may have lost
// records; it is refused whole rather than used in part.
// side file := { id name [red green blue alpha] } -1
template <class Record, class Store>
int32_t ReadSideFile(const char* fileName, const SideFileKind& kind, Record*& records, int32_t& count, Store store)
{
    std::free(records);
    records = nullptr;
    count = 0;
    StreamFile file;
    if (file.Open(fileName, 0) == nullptr)
        return SideFileUnreadable(kind);
    SideRecord record;
    SideRead got;
    int32_t found = 0;
    while ((got = NextSideRecord(file, kind.withColor, record)) == SideRecordRead && found < INT32_MAX)
        found++;
    if (file.ReadFailed())
        return SideFileUnreadable(kind);
    if (got != SideEnd) {
        if (got == SideNameTooLong)
            PrintMessage((std::string(kind.title) + " file holds a name longer than 255 characters!").c_str());
        else
            PrintMessage((std::string(kind.title) + " file ends before its -1!").c_str());
        return 1;
    }
    // At least one record's room, so that a file of only -1 still gives an
    // array: the object then has side records, none of them.
    records = static_cast<Record*>(std::calloc(found > 0 ? size_t(found) : 1, sizeof(Record)));
    if (records == nullptr) {
        PrintMessage((std::string("Can not allocate memory for ") + kind.title + "!").c_str());
        return 1;
    }
    file.Seek(0, 0);
    record = SideRecord();
    int32_t filled = 0;
    while (filled < found && NextSideRecord(file, kind.withColor, record) == SideRecordRead) {
        Record& r = records[filled++];
        r.id = record.id;
        for (int32_t i = 0; i < kSideNameSize && record.name[i] != '\0'; i++)
            r.name[i] = char(std::toupper((unsigned char)record.name[i]));
        store(r, record);
    }
    if (file.ReadFailed()) {
        std::free(records);
        records = nullptr;
        return SideFileUnreadable(kind);
    }
    count = filled;
    return 0;
}

} // namespace

int32_t QimObject::ReadDynamicVertexFile(const char* fileName)
{
    return ReadSideFile(fileName, {"Dynamic Vertex", false}, dynamicRecords, dynamicRecordCount,
                        [](DynamicVertexRecord& r, const SideRecord&) { r.vertexIndex = -1; });
}

int32_t QimObject::ReadVertexColorPatchFile(const char* fileName)
{
    return ReadSideFile(fileName, {"Vertex Color Patch", true}, patchRecords, patchCount,
                        [this](VertexColorPatchRecord& r, const SideRecord& read) {
                            r.colorIndex = LookupColor(
                                PackFloatColor(read.color[0], read.color[1], read.color[2], read.color[3]));
                        });
}
