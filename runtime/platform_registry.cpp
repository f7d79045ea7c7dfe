// The local machine registry as a REGEDIT4 text file:
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Veltrane\Glimmerfall\ZEL]
//   "ZELGlideDll"="glide2x.dll"
//   "ZELDetectCPU"=dword:00000001
//
// The file is read whole when a key is opened. Every write rewrites the file
// through a temporary file and a rename, so a reader never sees half a file;
// lines the library did not change (other keys, comments, values of types it
// does not know) are written back exactly as they were read.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "runtime/platform.h"

namespace {

// One logical line of the file: a key header, a value (possibly continued over
// several physical lines) or anything else.
struct RegLine {
    std::string text;            // as read, continuation lines joined with '\n'
    bool isValue = false;
    bool inKey = false;          // a value of the opened key
    bool rewrite = false;        // format from name, type and data when writing
    std::string name;
    uint32_t type = 0;
    std::string data;
};

bool SameNoCase(const std::string& a, const char* b)
{
    size_t n = strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; i++)
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A quoted text starting at s[pos] (the opening quote); pos ends past the
// closing quote. Only \\ and \" are escapes, as regedit writes them.
bool ParseQuoted(const std::string& s, size_t& pos, std::string& out)
{
    if (pos >= s.size() || s[pos] != '"')
        return false;
    pos++;
    out.clear();
    while (pos < s.size()) {
        char c = s[pos++];
        if (c == '"')
            return true;
        if (c == '\\' && pos < s.size() && (s[pos] == '\\' || s[pos] == '"'))
            c = s[pos++];
        out += c;
    }
    return false;
}

// "hex:" or "hex(N):" bytes: pairs of digits separated by commas; blanks,
// line breaks and the continuation backslashes between them are skipped.
bool ParseHexBytes(const std::string& s, size_t pos, std::string& out)
{
    out.clear();
    while (pos < s.size()) {
        char c = s[pos];
        if (c == ',' || c == ' ' || c == '\t' || c == '\\' || c == '\n' || c == '\r') {
            pos++;
            continue;
        }
        if (pos + 1 >= s.size())
            return false;
        int hi = HexDigit(s[pos]);
        int lo = HexDigit(s[pos + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        pos += 2;
    }
    return true;
}

// Fills name, type and data of a value line; false for anything else (a
// deletion "=-", an unknown form), which is then kept as plain text.
bool ParseValue(RegLine& line)
{
    const std::string& s = line.text;
    size_t pos = s.find_first_not_of(" \t");
    if (pos == std::string::npos)
        return false;
    if (s[pos] == '@') {
        line.name.clear();
        pos++;
    } else if (!ParseQuoted(s, pos, line.name)) {
        return false;
    }
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
        pos++;
    if (pos >= s.size() || s[pos] != '=')
        return false;
    pos++;
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
        pos++;
    std::string rest = s.substr(pos);
    if (!rest.empty() && rest[0] == '"') {
        size_t p = 0;
        if (!ParseQuoted(rest, p, line.data))
            return false;
        line.data += '\0';
        line.type = kRegSz;
        return true;
    }
    if (rest.compare(0, 6, "dword:") == 0) {
        uint32_t v = 0;
        size_t digits = 0;
        for (size_t i = 6; i < rest.size() && HexDigit(rest[i]) >= 0 && digits < 8; i++, digits++)
            v = v * 16 + static_cast<uint32_t>(HexDigit(rest[i]));
        if (digits == 0 || 6 + digits != rest.find_last_not_of(" \t\r") + 1)
            return false;
        line.type = kRegDword;
        line.data.assign(4, '\0');
        for (int i = 0; i < 4; i++)
            line.data[i] = static_cast<char>(v >> (8 * i));
        return true;
    }
    if (rest.compare(0, 4, "hex:") == 0) {
        line.type = kRegBinary;
        return ParseHexBytes(rest, 4, line.data);
    }
    if (rest.compare(0, 4, "hex(") == 0) {
        size_t close = rest.find("):");
        if (close == std::string::npos || close == 4 || close > 12)
            return false;
        uint32_t t = 0;
        for (size_t i = 4; i < close; i++) {
            int d = HexDigit(rest[i]);
            if (d < 0)
                return false;
            t = t * 16 + static_cast<uint32_t>(d);
        }
        line.type = t;
        return ParseHexBytes(rest, close + 2, line.data);
    }
    return false;
}

std::string Quote(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// A text value that regedit's quoted form can hold: one NUL at the end and no
// other control character.
bool PrintableText(const std::string& data)
{
    if (data.empty() || data.back() != '\0')
        return false;
    for (size_t i = 0; i + 1 < data.size(); i++)
        if (static_cast<unsigned char>(data[i]) < 0x20)
            return false;
    return true;
}

std::string FormatValue(const RegLine& line)
{
    std::string out = line.name.empty() ? "@=" : Quote(line.name) + "=";
    char buf[16];
    if (line.type == kRegSz && PrintableText(line.data))
        return out + Quote(line.data.substr(0, line.data.size() - 1));
    if (line.type == kRegDword && line.data.size() == 4) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; i--)
            v = v * 256 + static_cast<unsigned char>(line.data[i]);
        snprintf(buf, sizeof buf, "dword:%08x", v);
        return out + buf;
    }
    if (line.type == kRegBinary) {
        out += "hex:";
    } else {
        snprintf(buf, sizeof buf, "hex(%x):", line.type);
        out += buf;
    }
    for (size_t i = 0; i < line.data.size(); i++) {
        snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", static_cast<unsigned char>(line.data[i]));
        out += buf;
    }
    return out;
}

// Only a regular file is read: a folder, pipe or device would fail, block or
// never end (a pipe is opened without waiting for a writer, then refused).
bool ReadWholeFile(const std::string& path, std::string& text)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buf[4096];
    while (ok) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        text.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return ok;
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

struct RegKey {
    std::string path;
    std::string newline = "\n";
    std::vector<RegLine> lines;
    size_t insertAt = 0;        // where a new value of the key goes
    // Where the last enumeration found its value, so that a walk by index
    // goes on from there instead of counting from the first line each time.
    // It stays true when the key changes: a value is added only after the
    // key's last one, and removing one before that line (or it) takes one
    // line and one value off together.
    bool enumKnown = false;
    uint32_t enumIndex = 0;
    size_t enumLine = 0;
};

namespace {

// Cuts the file into logical lines and marks the values of the wanted key.
// Answers whether the key's header was found.
bool ParseRegistryText(RegKey& key, const std::string& text, const std::string& header)
{
    if (text.find("\r\n") != std::string::npos)
        key.newline = "\r\n";
    std::vector<std::string> physical;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string l = text.substr(start, end - start);
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        physical.push_back(l);
        start = end + 1;
    }
    bool found = false;
    bool inKey = false;
    for (size_t i = 0; i < physical.size(); i++) {
        RegLine line;
        line.text = physical[i];
        size_t first = line.text.find_first_not_of(" \t");
        char lead = first == std::string::npos ? '\0' : line.text[first];
        if (lead == '[') {
            size_t close = line.text.rfind(']');
            std::string name = close == std::string::npos || close < first
                                   ? std::string()
                                   : line.text.substr(first + 1, close - first - 1);
            inKey = SameNoCase(name, header.c_str());
            key.lines.push_back(line);
            if (inKey && !found) {
                found = true;
                key.insertAt = key.lines.size();
            }
            continue;
        }
        if (lead == '"' || lead == '@') {
            // hex data runs on over lines that end in a backslash
            while (line.text.size() > 0 && line.text.back() == '\\' && i + 1 < physical.size()
                   && line.text.find("=hex") != std::string::npos)
                line.text += "\n" + physical[++i];
            line.isValue = ParseValue(line);
            line.inKey = line.isValue && inKey;
        }
        key.lines.push_back(line);
        if (line.inKey && found)
            key.insertAt = key.lines.size();
    }
    return found;
}

RegLine* FindValue(RegKey* key, const char* name)
{
    for (RegLine& line : key->lines)
        if (line.inKey && SameNoCase(line.name, name ? name : ""))
            return &line;
    return nullptr;
}

// The file behind a registry path given as a symbolic link (a managed file
// shared by several installations): the links are followed, relative ones
// from the folder holding them, so the new file replaces the target and the
// link stays.
std::string RegistryFileBehind(const std::string& path)
{
    std::string file = path;
    struct stat st;
    for (int hops = 0; hops < 40 && lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode); hops++) {
        char link[4096];
        ssize_t n = readlink(file.c_str(), link, sizeof link - 1);
        if (n <= 0)
            break;
        std::string to(link, static_cast<size_t>(n));
        size_t slash = file.rfind('/');
        file = to[0] != '/' && slash != std::string::npos ? file.substr(0, slash + 1) + to : to;
    }
    return file;
}

// Writes the whole file anew: a temporary file beside it, then a rename.
int32_t WriteRegistryFile(RegKey* key)
{
    std::string text;
    for (const RegLine& line : key->lines) {
        std::string body = line.rewrite ? FormatValue(line) : line.text;
        if (key->newline != "\n") {
            std::string converted;
            for (char c : body)
                converted += c == '\n' ? key->newline : std::string(1, c);
            body = converted;
        }
        text += body + key->newline;
    }
    std::string target = RegistryFileBehind(key->path);
    std::string tmp = target + ".XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0)
        return kRegAccessDenied;
    struct stat st;
    if (stat(target.c_str(), &st) == 0)
        fchmod(fd, st.st_mode & 07777);
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    bool ok = done == text.size() && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(name.data(), target.c_str()) != 0) {
        unlink(name.data());
        return kRegAccessDenied;
    }
    return kRegOk;
}

}  // namespace

int32_t FileRegOpenKey(const char* subKey, RegKey** key)
{
    *key = nullptr;
    const char* env = getenv(kRegistryFileVariable);
    std::string path = env && *env ? env : kRegistryFileDefault;
    std::string text;
    // A file too large to hold is one that cannot be read.
    try {
        if (!ReadWholeFile(path, text))
            return kRegNotFound;
    } catch (const std::bad_alloc&) {
        return kRegNotFound;
    }
    std::unique_ptr<RegKey> k(new RegKey);
    k->path = path;
    if (!ParseRegistryText(*k, text, std::string("HKEY_LOCAL_MACHINE\\") + subKey))
        return kRegNotFound;
    // Full access: the file must be writable and replaceable in its folder.
    if (access(path.c_str(), R_OK | W_OK) != 0 || access(FolderOf(path).c_str(), W_OK) != 0)
        return kRegAccessDenied;
    *key = k.release();
    return kRegOk;
}

int32_t FileRegEnumValue(RegKey* key, uint32_t index, char* name, uint32_t* nameSize,
                         uint32_t* type, uint8_t* data, uint32_t* dataSize)
{
    bool onward = key->enumKnown && index >= key->enumIndex;
    uint32_t seen = onward ? key->enumIndex : 0;
    for (size_t i = onward ? key->enumLine : 0; i < key->lines.size(); i++) {
        const RegLine& line = key->lines[i];
        if (!line.inKey || seen++ != index)
            continue;
        key->enumKnown = true;
        key->enumIndex = index;
        key->enumLine = i;
        if (line.name.size() + 1 > *nameSize)
            return kRegMoreData;
        memcpy(name, line.name.c_str(), line.name.size() + 1);
        *nameSize = static_cast<uint32_t>(line.name.size());
        if (type)
            *type = line.type;
        if (dataSize) {
            uint32_t have = *dataSize;
            *dataSize = static_cast<uint32_t>(line.data.size());
            if (data && line.data.size() > have)
                return kRegMoreData;
            if (data)
                memcpy(data, line.data.data(), line.data.size());
        }
        return kRegOk;
    }
    return kRegNoMoreItems;
}

int32_t FileRegQueryValue(RegKey* key, const char* name, uint32_t* type, uint8_t* data,
                          uint32_t* dataSize)
{
    const RegLine* line = FindValue(key, name);
    if (!line)
        return kRegNotFound;
    if (type)
        *type = line->type;
    if (dataSize) {
        uint32_t have = *dataSize;
        *dataSize = static_cast<uint32_t>(line->data.size());
        if (data && line->data.size() > have)
            return kRegMoreData;
        if (data)
            memcpy(data, line->data.data(), line->data.size());
    }
    return kRegOk;
}

int32_t FileRegSetValue(RegKey* key, const char* name, uint32_t type, const uint8_t* data,
                        uint32_t size)
{
    RegLine* line = FindValue(key, name);
    if (!line) {
        // A new value keeps the spelling it was given and goes after the
        // key's last value; an existing one keeps its stored spelling.
        RegLine added;
        added.isValue = added.inKey = true;
        added.name = name ? name : "";
        key->lines.insert(key->lines.begin() + static_cast<std::ptrdiff_t>(key->insertAt), added);
        line = &key->lines[key->insertAt++];
    }
    line->type = type;
    line->data.assign(reinterpret_cast<const char*>(data), size);
    line->rewrite = true;
    return WriteRegistryFile(key);
}

int32_t FileRegDeleteValue(RegKey* key, const char* name)
{
    for (size_t i = 0; i < key->lines.size(); i++) {
        if (!key->lines[i].inKey || !SameNoCase(key->lines[i].name, name ? name : ""))
            continue;
        key->lines.erase(key->lines.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < key->insertAt)
            key->insertAt--;
        return WriteRegistryFile(key);
    }
    return kRegNotFound;
}

void FileRegCloseKey(RegKey* key)
{
    delete key;
}
