// The levels of detail of an OpenFlight model.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/file_name.h"
#include "common/handle_file.h"
#include "common/tool_support.h"
#include "flt/flt_record.h"
#include "tools/objectlist/model_registration.h"

namespace {

constexpr int16_t kLodOpcode = 73;
constexpr int16_t kExternalReferenceOpcode = 63;
constexpr int32_t kSwitchInOffset = 16;     // double, in the level-of-detail record
constexpr int32_t kPathOffset = 4;          // text, in the external reference
constexpr int32_t kPathWidth = 200;

LodEntry* NewLodEntry()
{
    LodEntry* e = static_cast<LodEntry*>(std::calloc(1, sizeof(LodEntry)));
    if (e == nullptr)
        Fatal("Can not allocate lod memory!\n");
    return e;
}

// Copies text into a level name field, cut to the field's 31 characters.
void SetLevelName(LodEntry* entry, const char* text)
{
    std::strncpy(entry->name, text, kLodNameSize - 1);
    entry->name[kLodNameSize - 1] = '\0';
}

void FreeLodEntries(LodEntry* e)
{
    while (e) {
        LodEntry* next = e->next;
        std::free(e);
        e = next;
    }
}

}  // namespace

int32_t SwitchInDistance(double distance)
{
    if (std::isnan(distance))
        return 0;
    if (distance >= 2147483647.0)
        return INT32_MAX;
    if (distance <= -2147483648.0)
        return INT32_MIN;
    return int32_t(distance);
}

int32_t ReadLodRecords(HandleFile& file, LodEntry** first)
{
    *first = nullptr;
    LodEntry** link = first;
    LodEntry* current = nullptr;
    int32_t count = 0;
    // Each record read moves the file on by at least its four-byte head.
    while (file.Eof(0) == 0) {
        FltRecord* r = ReadNextFltRecord(file, kLastOldFormatRevision, 0);
        if (r == nullptr) {
            FreeLodEntries(*first);
            *first = nullptr;
            return -1;
        }
        SwapFltRecord(r, kLastOldFormatRevision);
        int16_t opcode = FltOpcode(r);
        if (opcode == kLodOpcode) {
            current = NewLodEntry();
            current->distance = SwitchInDistance(FltDouble(r, kSwitchInOffset));
            *link = current;
            link = &current->next;
            count++;
        } else if (opcode == kExternalReferenceOpcode && current != nullptr) {
            // A later reference before the next level replaces the name;
            // one before the first level names nothing.
            std::string path = FltText(r, kPathOffset, kPathWidth);
            SetLevelName(current, path.c_str() + BaseNameOffset(path.c_str()));
        }
        FreeFltRecord(r);
    }
    return count;
}

int32_t ReadLodList(const char* model, LodEntry** first)
{
    std::string stem(std::strlen(model) + 5, '\0');
    ReplaceExtension(model, "FLT", stem.data());
    char fltName[kLodNameSize];
    CopyName(fltName, sizeof fltName, stem.c_str());

    HandleFile file;
    if (!file.OpenRead(fltName))
        Fatal("Can not open input file %s\n", fltName);
    int32_t count = ReadLodRecords(file, first);
    if (count < 0 && file.ReadFailed())
        Fatal("Can not open input file %s\n", fltName);
    if (count < 0)
        std::exit(1);
    file.Close(0);
    std::printf("Processing file %s\n", fltName);

    // A model without levels is its own single level, always switched in.
    if (count == 0) {
        *first = NewLodEntry();
        (*first)->distance = INT32_MAX;
        SetLevelName(*first, model);
        count = 1;
    }
    return count;
}
