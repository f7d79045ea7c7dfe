#include "tools/fltdump/color_stripper.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/file_name.h"
#include "common/handle_file.h"
#include "common/pending_file.h"
#include "common/tool_support.h"

namespace {

const char* const kUsage[] = {
    "\nHueClear v1.0 by Dravik\n",
    "Usage: HueClear inputfile outputfile",
    nullptr,
};

// The no-color bit of a vertex record's flags word, at byte 6 in the file.
constexpr uint8_t kNoColorHighByte = 0x20;

// name by the stem rule with "FLT", into an 80-byte field.
void MakeFltName(const char* name, char* out)
{
    std::string stem(std::strlen(name) + 5, '\0');
    ReplaceExtension(name, "FLT", stem.data());
    CopyName(out, kFileNameSize, stem.c_str());
}

bool IsVertexRecord(int16_t opcode) { return opcode >= 68 && opcode <= 71; }

// The copy goes out in large writes: a model is mostly records of a few
// dozen bytes. Bytes are read straight into the buffer; every write is
// checked before the copy is renamed into place.
class CopyOut {
public:
    CopyOut(HandleFile& file, const char* output) : file(file), output(output) {}
    // Room for n more bytes (n is at most a record: 32767 bytes).
    uint8_t* Room(int32_t n)
    {
        if (n > kSize - used)
            Flush();
        return buffer + used;
    }
    void Commit(int32_t n) { used += n; }
    void Flush()
    {
        if (used > 0 && file.Write(buffer, used) != used)
            Fatal("Can not write output file %s\n", output);
        used = 0;
    }

private:
    static constexpr int32_t kSize = 1 << 17;
    HandleFile& file;
    const char* output;
    int32_t used = 0;
    uint8_t buffer[kSize];
};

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

    // Writing over the file being read would truncate it before its first
    // record is copied: the model would be lost. An output that may not be
    // written is refused before anything is read.
    ProtectOutput(output, "Can not open output file %s: it is the input file\n");
    HandleFile file;
    if (!file.OpenRead(input))
        Fatal("Can not open input file %s\n", input);
    if (!CanReplace(output))
        Fatal("Can not open output file %s\n", output);
    // The copy is written under a temporary name beside the output and
    // renamed into place once it is complete, so a failed run leaves no
    // half-written model under the output's name. It gets the mode a new
    // file gets, whatever the file it replaces.
    PendingFile pending;
    if (!pending.Create(output, PendingMode::NewFile) || !pending.Open(file, 1))
        Fatal("Can not open output file %s\n", output);

    std::printf("Stripping vertex color...");
    CopyOut copy(file, output);
    while (file.Eof(0) == 0) {
        uint8_t* head = copy.Room(8);
        int32_t got = file.Read(head, 4);
        if (file.ReadFailed())
            Fatal("Can not open input file %s\n", input);
        if (got != 4)
            Fatal("\nThe file ends inside the head of a record\n");
        int16_t opcode = int16_t((head[0] << 8) | head[1]);
        int16_t length = int16_t((head[2] << 8) | head[3]);
        if (length < 0)
            Fatal("\nRecord %d is too long (%d bytes, at most 32767)\n", opcode, int(uint16_t(length)));
        int32_t restLength = length - 4;
        // A vertex record too short for its flags word is copied like any
        // other record: the bytes after it belong to the next one.
        if (IsVertexRecord(opcode) && length >= 8) {
            int32_t more = file.Read(head + 4, 4);
            got += more > 0 ? more : 0;
            if (got == 8)
                head[6] |= kNoColorHighByte;
            restLength = length - 8;
        }
        copy.Commit(got);
        if (restLength > 0) {
            // What the file no longer supplies is not made up.
            int32_t n = file.Read(copy.Room(restLength), restLength);
            if (n < 0 || file.ReadFailed())
                Fatal("Can not open input file %s\n", input);
            copy.Commit(n);
        }
    }

    copy.Flush();
    if (!pending.Commit(file, true, PendingSync::NoFsync))
        Fatal("Can not write output file %s\n", output);
    std::printf("\nDone.\n");
    file.Close(0);
    return 0;
}
