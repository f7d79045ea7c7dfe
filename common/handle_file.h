// HandleFile: a read handle and a write handle over unbuffered descriptor I/O,
// with little-endian value readers.
#pragma once
#include <cstdint>

class HandleFile {
public:
    HandleFile() = default;
    ~HandleFile();
    HandleFile(const HandleFile&) = delete;
    HandleFile& operator=(const HandleFile&) = delete;

    // Both return the new handle, or 0 when nothing was opened (also when the
    // handle is already open; the open file is then left alone).
    int32_t OpenRead(const char* name);
    int32_t OpenWrite(const char* name, int32_t binary);

    void Close(int32_t which);                  // which != 0: write handle
    int32_t SeekRead(int32_t offset, int32_t origin);
    int32_t SeekWrite(int32_t offset, int32_t origin);
    int32_t Eof(int32_t which);                 // 1 at end, 0 before, -1 on error

    // length 0 writes the NUL-terminated string in buffer, without its NUL.
    int32_t Write(const void* buffer, int32_t length);

    // Value readers. A value that cannot be read whole gives 0 and sets the
    // short-read mark, which stays set until the read handle is reopened, so a
    // list reader can tell a stored value from the end of a truncated file.
    int16_t ReadShort();
    int32_t ReadInt();
    float ReadFloat();
    int32_t Read(void* buffer, int32_t n);      // bytes read, 0 at end, -1 on error

    bool ShortRead() const { return shortRead; }

    int32_t readHandle = -1;
    int32_t writeHandle = -1;

private:
    bool ReadExact(void* out, int n);
    bool writeText = false;   // write handle opened in text mode: "\n" -> CR LF
    bool shortRead = false;
};
