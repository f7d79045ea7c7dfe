// StreamFile: a buffered input stream with line and formatted reads.
// Text mode ("r") reads CR LF as "\n"; Tell and Seek always work in bytes.
// The file is read through a window of fixed size, so memory does not grow
// with the file; only a regular file opens (see OpenInputFile). A read
// error is never taken for the end of the file: ReadFailed tells it apart.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <sys/types.h>

// The positional read that fills every StreamFile's window: pread. A test puts
// a read that fails in its place, to show what a failing disk does to a reader.
extern ssize_t (*StreamFileReadAt)(int fd, void* buffer, size_t count, off_t offset);

class StreamFile {
public:
    StreamFile() = default;
    virtual ~StreamFile();
    StreamFile(const StreamFile&) = delete;
    StreamFile& operator=(const StreamFile&) = delete;

    FILE* Open(const char* name, int32_t binary);
    int32_t Close(int32_t which);          // which 0: input stream; else second stream
    int32_t Eof();                         // non-zero once a read went past the end
    // True once a read of the file failed (EIO, say). From then on every read
    // gives the end of the file, so a reader winds down as at its end; whoever
    // finishes with the stream asks this and treats the file as one that could
    // not be read, not as a shorter one. Stays until the next Open.
    bool ReadFailed() const { return readFailed; }
    char* GetLine(char* buffer, int32_t size);

    // One formatted read with one target. Supported conversions: "%s" and
    // "%Ns" (one whitespace-delimited token; with a width at most N characters),
    // "%d", "%i", "%x", "%u" (int32), "%f", "%g", "%e" (float), "%c" (char).
    // Literal characters in the format are matched, whitespace skips
    // whitespace. Gives the number of items assigned (0 when the text does not
    // fit the conversion; that text is left unread), or -1 when the input ends
    // before the first conversion.
    int32_t Scan(const char* format, void* target);

    int32_t Tell();
    int32_t Seek(int32_t offset, int32_t origin);

    // Character level access shared by the readers above (and by callers that
    // scan text themselves). Get gives EOF at the end.
    int Get();
    void Unget(int c);
    int Peek();

    FILE* input = nullptr;
    FILE* second = nullptr;

private:
    int ByteAt(int64_t at);
    bool Load(int64_t at);
    bool Fill(int slot, int64_t at);

    void DropWindows();
    // A few windows of the file, so that a reader that goes back and forth
    // between distant parts of a file (a section search and the list it
    // reads, say) does not read a window anew at every turn. The current
    // one: windowBytes[0, windowLength) are the bytes of the file from
    // windowStart on; size is the file's size when it was opened, pos the
    // read position.
    static constexpr int64_t kWindowSize = 1 << 16;
    static constexpr int kWindows = 4;
    struct Window {
        int64_t start = 0, length = 0;
        uint64_t lastUse = 0;   // for replacing the one used longest ago
    };
    std::unique_ptr<char[]> window;   // kWindows windows of kWindowSize bytes
    Window windows[kWindows];
    int current = 0;
    uint64_t uses = 0;
    const char* windowBytes = nullptr;
    int64_t windowStart = 0;
    int64_t windowLength = 0;
    int64_t size = 0;
    int64_t pos = 0;
    bool text = false;
    bool atEnd = false;
    bool readFailed = false;
};
