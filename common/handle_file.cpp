#include "common/handle_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_name.h"
#include "common/pending_file.h"

ssize_t (*HandleFileRead)(int fd, void* buffer, size_t count) = ::read;

HandleFile::~HandleFile()
{
    Close(0);
    Close(1);
}

int32_t HandleFile::OpenRead(const char* name)
{
    if (readHandle != -1)
        return 0;
    readHandle = OpenInputFile(name);
    shortRead = false;
    readFailed = false;
    bufferStart = 0;
    readPos = readEnd = 0;
    if (readHandle < 0)
        return readHandle = -1, 0;
    NoteSameFile();
    return readHandle;
}

int32_t HandleFile::OpenWrite(const char* name, int32_t binary)
{
    if (writeHandle != -1)
        return 0;
    // A file size limit makes write() fail instead of ending the process with
    // SIGXFSZ, so the tool reports the failed write and its old file stays.
    ::signal(SIGXFSZ, SIG_IGN);
    writeHandle = ::open(name, O_RDWR | O_CREAT | O_TRUNC, 0666);
    writeUsed = 0;
    writeFailed = false;
    if (writeHandle == 0) {
        int moved = ::fcntl(0, F_DUPFD, 3);
        ::close(0);
        writeHandle = moved;
    }
    writeText = binary == 0;
    if (writeHandle < 0)
        return writeHandle = -1, 0;
    NoteSameFile();
    return writeHandle;
}

void HandleFile::NoteSameFile()
{
    struct stat r, w;
    sameFile = readHandle != -1 && writeHandle != -1 && ::fstat(readHandle, &r) == 0 &&
               ::fstat(writeHandle, &w) == 0 && r.st_dev == w.st_dev && r.st_ino == w.st_ino;
}

// Puts the read handle back at the position the caller has read to and
// forgets the bytes read ahead.
void HandleFile::DropReadBuffer()
{
    if (readPos != readEnd && readHandle != -1)
        ::lseek(readHandle, bufferStart + readPos, SEEK_SET);
    bufferStart += readPos;
    readPos = readEnd = 0;
}

int32_t HandleFile::Close(int32_t which)
{
    int32_t& h = which ? writeHandle : readHandle;
    bool failed = false;
    if (which && h != -1)
        failed = !FlushWrite();
    if (h != -1) {
        failed = ::close(h) != 0 || failed;
        h = -1;
    }
    if (!which)
        bufferStart = readPos = readEnd = 0;
    sameFile = false;
    return failed ? -1 : 0;
}

static int32_t SeekHandle(int32_t h, int32_t offset, int32_t origin)
{
    if (h == -1)
        return -1;
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
    if (whence < 0)
        return -1;
    off_t pos = ::lseek(h, offset, whence);
    return pos < 0 || pos > INT32_MAX ? -1 : int32_t(pos);
}

int32_t HandleFile::SeekRead(int32_t offset, int32_t origin)
{
    if (readHandle == -1 || origin < 0 || origin > 2)
        return -1;
    // The descriptor stands at bufferStart + readEnd; the caller at
    // bufferStart + readPos.
    off_t pos;
    if (origin == 2) {
        pos = ::lseek(readHandle, offset, SEEK_END);
    } else {
        int64_t target = origin == 0 ? int64_t(offset) : bufferStart + readPos + offset;
        if (target >= bufferStart && target <= bufferStart + readEnd) {
            readPos = int32_t(target - bufferStart);
            return target > INT32_MAX ? -1 : int32_t(target);
        }
        pos = ::lseek(readHandle, off_t(target), SEEK_SET);
    }
    if (pos < 0)
        return -1;   // not moved: the bytes read ahead still follow
    bufferStart = pos;
    readPos = readEnd = 0;
    return pos > INT32_MAX ? -1 : int32_t(pos);
}

int32_t HandleFile::SeekWrite(int32_t offset, int32_t origin)
{
    if (writeHandle != -1 && !FlushWrite())
        return -1;
    return SeekHandle(writeHandle, offset, origin);
}

int32_t HandleFile::Eof(int32_t which)
{
    int32_t h = which ? writeHandle : readHandle;
    if (h == -1)
        return -1;
    // Bytes read ahead are bytes before the end.
    if (!which && readPos < readEnd)
        return 0;
    if (which && !FlushWrite())
        return -1;
    struct stat st;
    off_t pos = ::lseek(h, 0, SEEK_CUR);
    if (pos < 0 || ::fstat(h, &st) != 0)
        return -1;
    return pos >= st.st_size ? 1 : 0;
}

static bool WriteAll(int h, const char* p, size_t n)
{
    while (n > 0) {
        ssize_t w = ::write(h, p, n);
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

bool HandleFile::FlushWrite()
{
    if (writeHandle == -1)
        return false;
    if (writeUsed > 0 && !writeFailed)
        writeFailed = !WriteAll(writeHandle, writeBuffer.get(), size_t(writeUsed));
    writeUsed = 0;
    return !writeFailed;
}

// Bytes as they go to the file, through the buffer; blocks of the buffer's
// size or more go out directly.
bool HandleFile::Send(const char* p, size_t n)
{
    if (writeFailed)
        return false;
    if (n == 0)
        return true;
    if (writeUsed + n > size_t(kWriteBufferSize)) {
        if (!FlushWrite())
            return false;
        if (n >= size_t(kWriteBufferSize))
            return !(writeFailed = !WriteAll(writeHandle, p, n));
    }
    if (!writeBuffer)
        writeBuffer = std::make_unique<char[]>(size_t(kWriteBufferSize));
    std::memcpy(writeBuffer.get() + writeUsed, p, n);
    writeUsed += int32_t(n);
    return true;
}

int32_t HandleFile::Write(const void* buffer, int32_t length)
{
    if (writeHandle == -1 || buffer == nullptr || length < 0)
        return -1;
    const char* p = static_cast<const char*>(buffer);
    size_t n = length == 0 ? std::strlen(p) : size_t(length);
    if (!writeText) {
        if (!Send(p, n))
            return -1;
    } else {
        // Text mode: every "\n" goes out as CR LF. The result counts the
        // bytes given, as the caller sees them.
        for (size_t start = 0, i = 0; i <= n; i++) {
            if (i < n && p[i] != '\n')
                continue;
            if (!Send(p + start, i - start) || (i < n && !Send("\r\n", 2)))
                return -1;
            start = i + 1;
        }
    }
    // A reader of the same file sees what was written: the bytes go out and
    // the bytes read ahead are dropped.
    if (sameFile) {
        if (!FlushWrite())
            return -1;
        DropReadBuffer();
    }
    return int32_t(n);
}

// One read of the read handle; a read cut short by a signal is made again.
// After a failed read nothing more is read.
ssize_t HandleFile::ReadOnce(void* out, size_t n)
{
    if (readFailed)
        return -1;
    ssize_t r;
    do
        r = HandleFileRead(readHandle, out, n);
    while (r < 0 && errno == EINTR);
    readFailed = r < 0;
    return r;
}

// Up to n bytes from the read-ahead buffer and the read handle, as one
// unbuffered read loop would give them: fewer only at the end of the file or
// on a read error (failed).
int32_t HandleFile::ReadBuffered(void* out, int32_t n, bool& failed)
{
    uint8_t* p = static_cast<uint8_t*>(out);
    int32_t got = 0;
    failed = false;
    while (got < n) {
        if (readPos == readEnd) {
            bufferStart += readEnd;
            readPos = readEnd = 0;
            if (n - got >= kReadBufferSize) {
                // Large reads go straight to the caller's buffer.
                ssize_t r = ReadOnce(p + got, size_t(n - got));
                if (r <= 0) {
                    failed = r < 0;
                    break;
                }
                got += int32_t(r);
                bufferStart += r;
                continue;
            }
            if (!readBuffer)
                readBuffer = std::make_unique<uint8_t[]>(size_t(kReadBufferSize));
            ssize_t r = ReadOnce(readBuffer.get(), size_t(kReadBufferSize));
            if (r <= 0) {
                failed = r < 0;
                break;
            }
            readEnd = int32_t(r);
        }
        int32_t take = readEnd - readPos < n - got ? readEnd - readPos : n - got;
        std::memcpy(p + got, readBuffer.get() + readPos, size_t(take));
        readPos += take;
        got += take;
    }
    return got;
}

bool HandleFile::ReadExact(void* out, int n)
{
    bool failed;
    if (readHandle != -1 && ReadBuffered(out, n, failed) == n)
        return true;
    shortRead = true;
    return false;
}

int16_t HandleFile::ReadShort()
{
    uint8_t b[2];
    if (!ReadExact(b, 2))
        return 0;
    return int16_t(uint16_t(b[0] | (b[1] << 8)));
}

int32_t HandleFile::ReadInt()
{
    uint8_t b[4];
    if (!ReadExact(b, 4))
        return 0;
    return int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
}

float HandleFile::ReadFloat()
{
    uint32_t u = uint32_t(ReadInt());
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

int32_t HandleFile::Read(void* buffer, int32_t n)
{
    if (readHandle == -1 || n < 0)
        return -1;
    bool failed;
    int32_t got = ReadBuffered(buffer, n, failed);
    return failed && got == 0 ? -1 : got;
}
