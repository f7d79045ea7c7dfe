#include "common/stream_file.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_name.h"

ssize_t (*StreamFileReadAt)(int fd, void* buffer, size_t count, off_t offset) = ::pread;

StreamFile::~StreamFile()
{
    Close(0);
    Close(1);
}

FILE* StreamFile::Open(const char* name, int32_t binary)
{
    if (input != nullptr)
        return nullptr;
    // Memory that runs out for the window is no file that does not open: a
    // caller would go on without the file (a script, a QIM file of a folder)
    // and say nothing, so the allocation failure ends the run instead.
    if (!window)
        window.reset(new char[kWindows * kWindowSize]);
    // Opened as bytes; text mode is done by Get, so positions stay byte
    // positions.
    int fd = OpenInputFile(name);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || (input = ::fdopen(fd, "rb")) == nullptr) {
        bool noMemory = fd >= 0 && errno == ENOMEM;
        if (fd >= 0)
            ::close(fd);
        if (noMemory)
            throw std::bad_alloc();
        return nullptr;
    }
    size = st.st_size;
    DropWindows();
    pos = 0;
    atEnd = false;
    readFailed = false;
    text = binary == 0;
    // A file whose first window cannot be read is one that does not open, not
    // an empty or a shorter one.
    if (size > 0 && (!Load(0) || readFailed)) {
        Close(0);
        return nullptr;
    }
    return input;
}

int32_t StreamFile::Close(int32_t which)
{
    FILE*& f = which ? second : input;
    if (f != nullptr) {
        std::fclose(f);
        f = nullptr;
        if (!which) {
            DropWindows();
            size = 0;
            pos = 0;
            atEnd = false;
        }
    }
    return 0;
}

void StreamFile::DropWindows()
{
    for (Window& w : windows)
        w = Window();
    current = 0;
    windowBytes = window.get();
    windowStart = windowLength = 0;
}

// Makes the window that holds at the current one, reading it into the window
// used longest ago when no window holds it (with a few bytes before at, for
// Unget), and answers whether at is in it. After a read error nothing more
// is read: the windows are emptied, and every read from then on meets the
// end.
bool StreamFile::Load(int64_t at)
{
    if (input == nullptr || readFailed || at < 0 || at >= size)
        return false;
    int slot = -1;
    for (int k = 0; k < kWindows && slot < 0; k++)
        if (uint64_t(at - windows[k].start) < uint64_t(windows[k].length))
            slot = k;
    if (slot < 0) {
        slot = 0;
        for (int k = 1; k < kWindows; k++)
            if (windows[k].lastUse < windows[slot].lastUse)
                slot = k;
        if (!Fill(slot, at))
            return false;
    }
    windows[slot].lastUse = ++uses;
    current = slot;
    windowBytes = window.get() + int64_t(slot) * kWindowSize;
    windowStart = windows[slot].start;
    windowLength = windows[slot].length;
    return uint64_t(at - windowStart) < uint64_t(windowLength);
}

bool StreamFile::Fill(int slot, int64_t at)
{
    constexpr int64_t kBehind = 64;
    Window& w = windows[slot];
    char* bytes = window.get() + int64_t(slot) * kWindowSize;
    w.start = at - (at < kBehind ? at : kBehind);
    w.length = 0;
    int fd = ::fileno(input);
    // The file's size is known, so a window at its end takes one read.
    while (w.length < kWindowSize && w.start + w.length < size) {
        ssize_t n = StreamFileReadAt(fd, bytes + w.length, size_t(kWindowSize - w.length), off_t(w.start + w.length));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            readFailed = true;
            DropWindows();
            return false;
        }
        if (n == 0)
            break;
        w.length += n;
    }
    return true;
}

int StreamFile::ByteAt(int64_t at)
{
    if (uint64_t(at - windowStart) < uint64_t(windowLength))
        return (unsigned char)windowBytes[at - windowStart];
    if (!Load(at))
        return EOF;
    return (unsigned char)windowBytes[at - windowStart];
}

int32_t StreamFile::Eof() { return atEnd ? 1 : 0; }

int StreamFile::Get()
{
    int c = ByteAt(pos);
    if (c == EOF) {
        atEnd = true;
        return EOF;
    }
    pos++;
    if (c == '\r' && text && ByteAt(pos) == '\n') {
        pos++;
        return '\n';
    }
    return c;
}

void StreamFile::Unget(int c)
{
    if (c == EOF || pos == 0)
        return;
    // A "\n" that came from CR LF goes back as both bytes.
    if (c == '\n' && text && pos >= 2 && ByteAt(pos - 2) == '\r' && ByteAt(pos - 1) == '\n')
        pos -= 2;
    else
        pos -= 1;
}

int StreamFile::Peek()
{
    if (pos >= size)
        return EOF;
    int c = Get();
    Unget(c);
    return c;
}

char* StreamFile::GetLine(char* buffer, int32_t size)
{
    if (input == nullptr || buffer == nullptr || size <= 0)
        return nullptr;
    int32_t n = 0;
    while (n < size - 1) {
        int c = Get();
        if (c == EOF)
            break;
        buffer[n++] = char(c);
        if (c == '\n')
            break;
    }
    buffer[n] = '\0';
    return n == 0 && size > 1 ? nullptr : buffer;
}

int32_t StreamFile::Tell()
{
    if (input == nullptr)
        return -1;
    return pos > int64_t(INT32_MAX) ? -1 : int32_t(pos);
}

int32_t StreamFile::Seek(int32_t offset, int32_t origin)
{
    if (input == nullptr)
        return -1;
    int64_t base = origin == 0 ? 0 : origin == 1 ? pos : origin == 2 ? size : -1;
    if (base < 0 || base + offset < 0)
        return -1;
    pos = base + offset;
    atEnd = false;
    return 0;
}

// --- the formatted read ------------------------------------------------------

namespace {

// Skips whitespace; gives false at the end of the input.
bool SkipSpace(StreamFile& f)
{
    int c;
    do
        c = f.Get();
    while (c != EOF && std::isspace(c));
    if (c == EOF)
        return false;
    f.Unget(c);
    return true;
}

int DigitValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Collects the longest prefix of an integer ([sign] digits, or hex digits);
// nothing is consumed when no digit follows. The value is accumulated as
// the digits come, clamped to the long long range as strtoll clamps it.
// Kept out of Scan (as is ScanFloat), so that its token loop stays tight.
[[gnu::noinline]] bool ScanInteger(StreamFile& f, int base, long long& value)
{
    bool negative = false;
    int c = f.Get();
    if (c == '+' || c == '-') {
        int d = f.Peek();
        bool digit = base == 16 ? std::isxdigit(d) : std::isdigit(d);
        if (!digit) {
            f.Unget(c);
            return false;
        }
        negative = c == '-';
        c = f.Get();
    }
    if (base == 16 && c == '0') {
        int x = f.Peek();
        if (x == 'x' || x == 'X') {
            f.Get();
            c = f.Get();
        }
    }
    const unsigned long long limit = negative ? 1ull << 63 : (1ull << 63) - 1;
    unsigned long long magnitude = 0;
    bool digits = false;
    while (c != EOF && (base == 16 ? std::isxdigit(c) : std::isdigit(c))) {
        unsigned long long d = (unsigned long long)DigitValue(c);
        magnitude = magnitude > (limit - d) / (unsigned long long)base ? limit : magnitude * base + d;
        digits = true;
        c = f.Get();
    }
    f.Unget(c);
    if (!digits)
        return false;
    value = negative ? (long long)(0ull - magnitude) : (long long)magnitude;
    return true;
}

// The text of a number for strtof: in a fixed buffer, and only a number
// longer than that (every digit counts for the rounding) in a string.
class NumberText {
public:
    void push_back(char c)
    {
        if (!spilled && length + 1 < sizeof small) {
            small[length++] = c;
            return;
        }
        if (!spilled)
            large.assign(small, length);
        spilled = true;
        large.push_back(c);
        length++;
    }
    size_t size() const { return length; }
    char operator[](size_t i) const { return spilled ? large[i] : small[i]; }
    const char* c_str()
    {
        if (spilled)
            return large.c_str();
        small[length] = '\0';
        return small;
    }

private:
    char small[64];
    size_t length = 0;
    bool spilled = false;
    std::string large;
};

// [sign] digits [. digits] [e [sign] digits]; at least one digit.
[[gnu::noinline]] bool ScanFloat(StreamFile& f, float& value)
{
    NumberText s;
    int c = f.Get();
    if (c == '+' || c == '-') {
        s.push_back(char(c));
        c = f.Get();
    }
    bool digits = false;
    while (c != EOF && std::isdigit(c)) {
        s.push_back(char(c));
        digits = true;
        c = f.Get();
    }
    if (c == '.') {
        s.push_back('.');
        c = f.Get();
        while (c != EOF && std::isdigit(c)) {
            s.push_back(char(c));
            digits = true;
            c = f.Get();
        }
    }
    if (!digits) {
        // Give back what was taken; this text is not a number.
        f.Unget(c);
        for (size_t i = s.size(); i-- > 0;)
            f.Unget((unsigned char)s[i]);
        return false;
    }
    if (c == 'e' || c == 'E') {
        int sign = f.Get();
        int first = sign;
        if (sign == '+' || sign == '-')
            first = f.Get();
        if (first != EOF && std::isdigit(first)) {
            s.push_back('e');
            if (sign != first)
                s.push_back(char(sign));
            c = first;
            while (c != EOF && std::isdigit(c)) {
                s.push_back(char(c));
                c = f.Get();
            }
        } else {
            f.Unget(first);
            if (sign != first)
                f.Unget(sign);
        }
    }
    f.Unget(c);
    value = std::strtof(s.c_str(), nullptr);
    return true;
}

} // namespace

int32_t StreamFile::Scan(const char* format, void* target)
{
    if (input == nullptr || format == nullptr)
        return -1;
    for (const char* p = format; *p; p++) {
        if (std::isspace((unsigned char)*p)) {
            SkipSpace(*this);
            continue;
        }
        if (*p != '%') {
            int c = Get();
            if (c == EOF)
                return -1;
            if (c != *p) {
                Unget(c);
                return 0;
            }
            continue;
        }
        p++;
        long width = 0;
        while (std::isdigit((unsigned char)*p))
            width = width * 10 + (*p++ - '0');
        char conv = *p;
        if (conv == '\0')
            return 0;
        if (conv == 'c') {
            int c = Get();
            if (c == EOF)
                return -1;
            *static_cast<char*>(target) = char(c);
            return 1;
        }
        if (!SkipSpace(*this))
            return -1;
        if (conv == 's') {
            char* out = static_cast<char*>(target);
            long n = 0;
            int c = Get();
            while (c != EOF && !std::isspace(c) && (width == 0 || n < width)) {
                out[n++] = char(c);
                c = Get();
            }
            Unget(c);
            out[n] = '\0';
            return 1;
        }
        if (conv == 'd' || conv == 'i' || conv == 'u' || conv == 'x') {
            long long v;
            if (!ScanInteger(*this, conv == 'x' ? 16 : 10, v))
                return 0;
            *static_cast<int32_t*>(target) = int32_t(uint32_t(uint64_t(v)));
            return 1;
        }
        if (conv == 'f' || conv == 'g' || conv == 'e') {
            float v;
            if (!ScanFloat(*this, v))
                return 0;
            *static_cast<float*>(target) = v;
            return 1;
        }
        return 0;
    }
    return 0;
}
