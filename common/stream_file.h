// StreamFile: a buffered input stream with line and formatted reads.
// Text mode ("r") reads CR LF as "\n"; Tell and Seek always work in bytes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

class StreamFile {
public:
    StreamFile() = default;
    virtual ~StreamFile();
    StreamFile(const StreamFile&) = delete;
    StreamFile& operator=(const StreamFile&) = delete;

    FILE* Open(const char* name, int32_t binary);
    int32_t Close(int32_t which);          // which 0: input stream; else second stream
    int32_t Eof();                         // non-zero once a read went past the end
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
    // The whole file is read at open; every read works on this copy.
    std::vector<char> data;
    size_t pos = 0;
    bool text = false;
    bool atEnd = false;
};
