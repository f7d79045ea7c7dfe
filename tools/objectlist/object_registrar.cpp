#include "tools/objectlist/object_registrar.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/file_name.h"
#include "common/handle_file.h"
#include "common/pending_file.h"
#include "common/stream_file.h"
#include "common/tool_support.h"
#include "tools/objectlist/model_registration.h"

namespace {

const char* const kUsage[] = {
    "Usage: ModelLedger fltlistfile [options]",
    "options:",
    "-s            --> Input is an flt file not file list",
    "-oobjlistfile --> objlistfile is output file (Default is object.lst)",
    "-i            --> Insert object into the existing list",
    nullptr,
};

struct Options {
    char input[kFileNameSize];
    char listName[kFileNameSize] = "objects.lst";
    bool singleModel = false;
    bool insert = false;
};

// Options follow the input, a dash and a letter in either case; the last -o
// counts, anything else is ignored.
void ReadOptions(int argc, char** argv, Options& o)
{
    for (int i = 2; i < argc; i++) {
        const char* a = argv[i];
        if (a[0] != '-')
            continue;
        switch (std::tolower((unsigned char)a[1])) {
        case 's': o.singleModel = true; break;
        case 'o': CopyName(o.listName, sizeof o.listName, a + 2); break;
        case 'i': o.insert = true; break;
        }
    }
}

// The list's first word is the highest ID plus one, so the arithmetic wraps
// as a 32-bit word does instead of overflowing.
int32_t AddOne(int32_t v, int32_t step) { return int32_t(uint32_t(v) + uint32_t(step)); }

// The new list is written beside the old one under a temporary name and
// renamed over it only once it is complete: a failed model, a crash or a full
// disk leave the old list as it was. The file is made only here, when the
// list is written, so a run that stops before (at a console prompt, on a
// failed model) leaves nothing beside the list. The new file gets the old
// one's mode.
void CommitList(const std::string& file, const char* name, int32_t idLimit)
{
    PendingFile pending;
    HandleFile out;
    if (!pending.Create(file.c_str()) || !pending.Open(out, 1))
        Fatal("Can not open output file %s\n", name);
    bool written = WriteObjectList(out, idLimit, RegisteredObjects) == 0;
    if (!pending.Commit(out, written))
        Fatal("Can not write output file %s\n", name);
}

// A decimal integer typed on the console, as "%d" reads one: white space,
// an optional sign, digits.
int32_t ReadConsoleObjectID()
{
    std::printf("Please enter Object ID --> ");
    std::fflush(stdout);
    int c;
    do
        c = ConsoleGet();
    while (c != EOF && std::isspace(c));
    if (c == EOF)
        Fatal("\nNo Object ID was entered!\n");
    std::string text;
    if (c == '+' || c == '-') {
        text.push_back(char(c));
        c = ConsoleGet();
    }
    while (c != EOF && std::isdigit(c)) {
        text.push_back(char(c));
        c = ConsoleGet();
    }
    if (text.empty() || !std::isdigit((unsigned char)text.back())) {
        while (c != EOF && !std::isspace(c) && text.size() < kFileNameSize - 1) {
            text.push_back(char(c));
            c = ConsoleGet();
        }
        Fatal("\nObject ID %s is not a number!\n", text.c_str());
    }
    std::ungetc(c, stdin);
    return int32_t(uint32_t(uint64_t(std::strtoll(text.c_str(), nullptr, 10))));
}

// The file the run reads first, known before anything is read: the model
// list, or with -s the model's OpenFlight file.
std::string FirstInput(const Options& o)
{
    if (!o.singleModel)
        return o.input;
    std::string flt(std::strlen(o.input) + 5, '\0');
    ReplaceExtension(o.input, "FLT", flt.data());
    flt.resize(std::strlen(flt.c_str()));
    return flt;
}

// -1 is the list's end mark: an object under it would hide every object
// after it from the next reader of the list.
void Register(const char* model, int32_t objectID, const char* description)
{
    if (objectID == kObjectListEnd)
        Fatal("%s objectID (%d) can not be registered: it marks the end of the list!\n", model, objectID);
    AddObject(model, objectID, description);
}

}  // namespace

int ObjectRegistrarMain(int argc, char** argv)
{
    std::printf("\nModelLedger v1.0 by Dravik\n\n");
    if (argc < 2) {
        PrintLines(kUsage);
        return 1;
    }
    Options o;
    CopyName(o.input, sizeof o.input, argv[1]);
    ReadOptions(argc, argv, o);

    highestID = 0;
    // A list read and replaced is replaced under the name it was read from
    // (found in its folder ignoring case), and no other run may change it
    // in between.
    std::string listFile = o.listName;
    ListLock lock;
    if (o.insert)
        lock.Lock(o.listName, listFile);
    const char refusal[] = "Can not open output file %s: it is the input file\n";
    if (SameFile(FirstInput(o).c_str(), listFile.c_str()))
        Fatal(refusal, o.listName);
    if (o.insert) {
        int32_t idLimit = 0;
        int32_t loaded = LoadObjectList(o.listName, RegisteredObjects, idLimit);
        if (loaded == kListDamaged)
            std::exit(1);
        // Written over, a list that could not be read, or that exists but
        // does not open, would lose its objects: it stays as it is.
        if (loaded == kListUnread || (loaded == kListNotOpened && RegularFileExists(listFile.c_str())))
            Fatal("Can not open output file %s\n", o.listName);
        if (loaded == kListLoaded) {
            highestID = AddOne(idLimit, -1);
            for (ObjectRecord* r = RegisteredObjects.head; r; r = r->next)
                if (r->objectID > highestID)
                    highestID = r->objectID;
        }
    }

    // Whether the list can be written: an existing list must be writable and
    // its folder must take the new file. No file the run reads may be it.
    if (!CanReplace(listFile.c_str(), true))
        Fatal("Can not open output file %s\n", o.listName);
    ProtectOutput(listFile.c_str(), refusal, o.listName);

    char description[kDescriptionSize];
    if (o.singleModel) {
        int32_t objectID = ReadConsoleObjectID();
        std::printf("Please enter Object Description --> ");
        std::fflush(stdout);
        ReadConsoleDescription(description);
        Register(o.input, objectID, description);
    } else {
        StreamFile modelList;
        if (!modelList.Open(o.input, 0))
            Fatal("Can not open input file %s\n", o.input);
        int32_t objectID;
        char model[kFileNameSize];
        while (!modelList.Eof() && ReadModelEntry(modelList, objectID, model) == 0) {
            ReadListDescription(description, modelList);
            // An entry cut by a read error is not registered.
            if (modelList.ReadFailed())
                break;
            Register(model, objectID, description);
        }
        modelList.Close(0);
        // A list that could not be read to its end would drop its last models.
        if (modelList.ReadFailed())
            Fatal("Can not open input file %s\n", o.input);
    }

    CommitList(listFile, o.listName, AddOne(highestID, 1));
    std::printf("Done\n");
    return 0;
}
