#include "tools/fltdump/color_stripper.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_name.h"
#include "common/handle_file.h"
#include "common/tool_support.h"

namespace {

const char* const kUsage[] = {
    "\nHueClear v1.0 by Dravik\n",
    "Usage: HueClear inputfile outputfile",
    nullptr,
};

// The no-color bit of a vertex record's flags word, at byte 6 in the file.
constexpr uint8_t kNoColorHighByte = 0x20;

// The copy is written under a temporary name beside the output and renamed
// into place once it is complete, so a failed run leaves no half-written
// model under the output's name.
std::string tempName;

[[noreturn]] void Fail(const char* format, const char* name)
{
    if (!tempName.empty())
        ::unlink(tempName.c_str());
    Fatal(format, name);
}

// name by the stem rule with "FLT", into an 80-byte field.
void MakeFltName(const char* name, char* out)
{
    std::string stem(std::strlen(name) + 5, '\0');
    ReplaceExtension(name, "FLT", stem.data());
    CopyName(out, kFileNameSize, stem.c_str());
}

bool IsVertexRecord(int16_t opcode) { return opcode >= 68 && opcode <= 71; }

// Creates the temporary file beside output with the mode a new file gets.
bool CreateTempFile(const char* output)
{
    std::string tmpl = std::string(output) + ".XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        return false;
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    tempName = tmpl;
    return true;
}

void Copy(HandleFile& file, const void* bytes, int32_t n, const char* output)
{
    if (n > 0 && file.Write(bytes, n) != n)
        Fail("Can not write output file %s\n", output);
}

}  // namespace

int ColorStripperMain(int argc, char** argv)
{
    if (argc < 3) {
        PrintLines(kUsage);
        return 1;
    }
    char input[kFileNameSize], output[kFileNameSize];
    MakeFltName(argv[1], input);
    MakeFltName(argv[2], output);

    HandleFile file;
    if (!file.OpenRead(input))
        Fatal("Can not open input file %s\n", input);
    // Writing over the file being read would truncate it before its first
    // record is copied: the model would be lost.
    struct stat in, out;
    if (::fstat(file.readHandle, &in) == 0 && ::stat(output, &out) == 0 && in.st_dev == out.st_dev &&
        in.st_ino == out.st_ino)
        Fatal("Can not open output file %s: it is the input file\n", output);
    if (!CreateTempFile(output) || !file.OpenWrite(tempName.c_str(), 1))
        Fail("Can not open output file %s\n", output);

    std::printf("Stripping vertex color...");
    static uint8_t rest[32768];
    while (file.Eof(0) == 0) {
        uint8_t head[8];
        int32_t got = file.Read(head, 4);
        if (got != 4)
            Fail("\nThe file ends inside the head of a record%s\n", "");
        int16_t opcode = int16_t((head[0] << 8) | head[1]);
        int16_t length = int16_t((head[2] << 8) | head[3]);
        if (length < 0) {
            std::printf("\nRecord %d is too long (%d bytes, at most 32767)\n", opcode, int(uint16_t(length)));
            Fail("%s", "");
        }
        int32_t restLength = length - 4;
        // A vertex record too short for its flags word is copied like any
        // other record: the bytes after it belong to the next one.
        if (IsVertexRecord(opcode) && length >= 8) {
            got += file.Read(head + 4, 4);
            if (got == 8)
                head[6] |= kNoColorHighByte;
            restLength = length - 8;
        }
        Copy(file, head, got, output);
        if (restLength > 0) {
            // What the file no longer supplies is not made up.
            int32_t n = file.Read(rest, restLength);
            if (n < 0)
                Fail("Can not read input file %s\n", input);
            Copy(file, rest, n, output);
        }
    }

    file.Close(1);
    if (::rename(tempName.c_str(), output) != 0)
        Fail("Can not write output file %s\n", output);
    tempName.clear();
    std::printf("\nDone.\n");
    file.Close(0);
    return 0;
}
