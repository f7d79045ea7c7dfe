#include "tools/colorreg/color_registrar.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/file_name.h"
#include "common/handle_file.h"
#include "common/pending_file.h"
#include "common/tool_support.h"
#include "qim/color_list.h"

namespace {

const char* const Usage[] = {
    "\nHueLedger v1.0 by Dravik\n",
    "Usage: HueLedger colorlist [qimfile]",
    "where: colorlist is the color list file",
    "       qimfile is qim file to be registered",
    "If qimfile is not specified, all qim files will be registered",
    nullptr,
};

void ClearScanState()
{
    ColorScan.vertexSection = -1;
    ColorScan.beadSection = -1;
    ColorScan.beadError = 0;
    ColorScan.patches = nullptr;
    ColorScan.patchCount = 0;
    ColorScan.beads = nullptr;
    ColorScan.tokensRead = 0;
    ColorScan.tokenLimit = BeadTokenLimit(0);
    ClearQimTextError();
}

void FreeScanState()
{
    std::free(ColorScan.patches);
    FreeBeadNodes(ColorScan.beads);
    ClearScanState();
}

std::string LowerCase(const char* name)
{
    std::string lower = name;
    for (char& c : lower)
        c = char(std::tolower((unsigned char)c));
    return lower;
}

// The old list's colors come first, at their old numbers. A list that cannot
// be read whole (too short for its count, a negative count, or present but
// unreadable) would lose colors if it were written over, so the run ends and
// the list stays as it was.
bool ReadOldList(const char* name)
{
    // A folder is no list; the check that the list can be written refuses it.
    struct stat st;
    if (::stat(ResolveReadName(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    std::vector<PackedColor> colors;
    int32_t got = ReadColorList(name, colors);
    if (got == ColorListMissing) {
        if (::access(ResolveReadName(name).c_str(), F_OK) == 0) {
            std::printf("Can not read color list %s\n", name);
            return false;
        }
        return true;
    }
    if (got != ColorListRead)
        return false;
    for (PackedColor c : colors)
        RegisterColor(c);
    return true;
}

// The new list is written to a temporary file beside the old one and renamed
// over it only when every byte is on disk, so a failure, a crash or a full
// disk leaves the old list as it was. It keeps the old list's mode. Empties
// the registry. file is the list as it was found (name as typed, for the
// message).
bool WriteList(const std::string& file, const char* name)
{
    PendingFile pending;
    HandleFile out;
    bool written = pending.Create(file.c_str()) && pending.Open(out, 1) && WriteColorRegistry(out) == 0;
    written = pending.Commit(out, written);
    EmptyColorRegistry();
    if (!written)
        std::printf("Can not write color output file %s\n", name);
    return written;
}

// One QIM file: its name printed lower-cased, the file opened by its own
// name (the one found in the folder, or the one derived from the command
// line, which the stream looks up without regard to case when it is
// missing).
void RegisterFile(const char* fileName)
{
    std::printf("Registering %s color\n", LowerCase(fileName).c_str());
    RegisterQimColors(fileName);
}

bool IsQimName(const char* name)
{
    size_t n = std::strlen(name);
    return n >= 4 && ::strcasecmp(name + n - 4, ".qim") == 0;
}

// Every *.QIM file of the current folder, the pattern's letters matched
// without regard to case, directories skipped, in name order so that runs
// repeat. A name longer than the 79 characters of a file name buffer is
// reported and skipped: the converter could not be given it either.
void RegisterFolder()
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(".")) {
        while (struct dirent* e = ::readdir(dir))
            if (IsQimName(e->d_name))
                names.push_back(e->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        struct stat st;
        if (::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        if (name.size() >= size_t(kFileNameSize)) {
            std::printf("File name %s is too long (at most %d characters)\n", name.c_str(), kFileNameSize - 1);
            continue;
        }
        RegisterFile(name.c_str());
    }
}

} // namespace

int32_t RegisterQimColors(const char* fileName)
{
    // Only a regular file opens (StreamFile refuses the rest).
    struct stat st;
    if (ColorQimText.Open(fileName, 0) == nullptr || ::fstat(::fileno(ColorQimText.input), &st) != 0) {
        ColorQimText.Close(0);
        return 1;
    }
    ClearScanState();
    ColorScan.tokenLimit = BeadTokenLimit(st.st_size);
    const char* problem = nullptr;
    if (ReadHeaderColors() != 0)
        problem = "Problem reading header file!\n";
    else if (ReadVertexColors() != 0)
        problem = "Problem reading vertices list!\n";
    else if (ColorScan.beadSection < 0)
        problem = "Problem reading data file!\n";
    else {
        ColorQimText.Seek(ColorScan.beadSection, 0);
        ColorScan.beads = ReadBeadColors();
        if (ColorScan.beadError != 0 || QimTextError != 0)
            problem = "Problem reading data file!\n";
    }
    ColorQimText.Close(0);
    FreeScanState();
    // A file that could not be read is passed over as one that does not open
    // (what it registered before the read error stays, as after a damaged one).
    if (ColorQimText.ReadFailed())
        return 1;
    if (problem != nullptr)
        std::printf("%s", problem);
    return problem != nullptr ? 1 : 0;
}

int ColorRegistrarMain(int argc, char** argv)
{
    if (argc < 2) {
        PrintLines(Usage);
        return 1;
    }
    char listName[kFileNameSize];
    CopyName(listName, sizeof listName, argv[1]);
    char qimName[kFileNameSize] = "";
    if (argc > 2) {
        // The stem rule appends at most ".QIM" to the name.
        std::string derived(std::strlen(argv[2]) + 5, '\0');
        ReplaceExtension(argv[2], "QIM", derived.data());
        CopyName(qimName, sizeof qimName, derived.c_str());
    }

    // The list is replaced under the name it is read from (found in its
    // folder ignoring case), and no other run may change it in between.
    std::string listFile;
    ListLock lock;
    lock.Lock(listName, listFile);
    const char refusal[] = "Can not open color output file %s: it is the input file\n";
    if (argc > 2 && SameFile(qimName, listFile.c_str()))
        Fatal(refusal, listName);
    EmptyColorRegistry();
    if (!ReadOldList(listName))
        return 1;
    // The early check that the list can be written: an existing list must be
    // a writable file, and a file must be creatable beside it, where the new
    // list is made at the end.
    if (!CanReplace(listFile.c_str(), true)) {
        std::printf("Can not open color output file %s\n", listName);
        EmptyColorRegistry();
        return 1;
    }
    ProtectOutput(listFile.c_str(), refusal, listName);
    if (argc > 2)
        RegisterFile(qimName);
    else
        RegisterFolder();
    return WriteList(listFile, listName) ? 0 : 1;
}
