// HandleFile: a read handle and a write handle over descriptor I/O, with
// little-endian value readers.
//
// Reads go through a read-ahead buffer so that a reader of many small values
// costs few system calls; positions, end-of-file tests and every result are
// those of one unbuffered read per value. Writes are gathered in a buffer and
// go out in large blocks; the file holds every byte once the buffer is
// flushed (Close, SeekWrite, Eof on the write handle, FlushWrite). A write
// that fails there fails the next Write or the Close.
//
// A read error is never taken for the end of the file: ReadFailed tells a
// file that could not be read from one that ended.
#pragma once
#include <cstdint>
#include <memory>
#include <sys/types.h>

// Every read of a read handle goes through this (::read); a test may put a
// failing disk in its place.
extern ssize_t (*HandleFileRead)(int fd, void* buffer, size_t count);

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

    // which != 0: write handle. 0, or -1 when closing the write handle found a
    // failed write: a buffered block that did not go out, or close() failing
    // (a delayed write error of the file system).
    int32_t Close(int32_t which);
    bool FlushWrite();                          // false once a write failed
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
    // A read failed (other than by a signal, which is retried): the file
    // could not be read. Every later read then gives nothing, so a reader
    // winds down as at the end; cleared when the read handle is opened again.
    bool ReadFailed() const { return readFailed; }

    int32_t readHandle = -1;
    int32_t writeHandle = -1;

private:
    bool ReadExact(void* out, int n);
    int32_t ReadBuffered(void* out, int32_t n, bool& failed);
    void DropReadBuffer();
    ssize_t ReadOnce(void* out, size_t n);
    void NoteSameFile();
    bool Send(const char* p, size_t n);

    bool writeText = false;   // write handle opened in text mode: "\n" -> CR LF
    bool shortRead = false;
    bool readFailed = false;

    // Bytes read ahead from the read handle: buffer[readPos, readEnd) are the
    // next bytes of the file, and buffer[0] lies at file offset bufferStart.
    static constexpr int32_t kReadBufferSize = 1 << 16;
    std::unique_ptr<uint8_t[]> readBuffer;
    int64_t bufferStart = 0;
    int32_t readPos = 0, readEnd = 0;
    // Both handles name one file: a write drops the bytes read ahead, so a
    // later read sees what was written.
    bool sameFile = false;

    // Bytes written and not yet sent: writeBuffer[0, writeUsed). Once a send
    // failed, every later write fails too, so that nothing after a lost block
    // reaches the file as if the file were whole.
    static constexpr int32_t kWriteBufferSize = 1 << 16;
    std::unique_ptr<char[]> writeBuffer;
    int32_t writeUsed = 0;
    bool writeFailed = false;
};
