#include "common/file_name.h"
#include "common/pending_file.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// '/' is this platform's separator and counts exactly like '\'.
static bool IsDotOrSeparator(char c) { return c == '.' || c == '\\' || c == '/'; }

// Walks name by the stem rule; gives the index of the real dot, or the
// length of name when it has none.
static size_t RealDotIndex(const char* name)
{
    char previous = '.';
    size_t i = 0;
    for (; name[i] != '\0'; i++) {
        char c = name[i];
        if (c == '.' && !(IsDotOrSeparator(previous) && IsDotOrSeparator(name[i + 1])))
            break;
        previous = c;
    }
    return i;
}

void ReplaceExtension(const char* name, const char* extension, char* out)
{
    // Every character of the stem is read before it is written, so out may
    // be name; the stem is a prefix of name, so copying forward is safe.
    size_t stem = RealDotIndex(name);
    std::memmove(out, name, stem);
    out[stem] = '.';
    std::strcpy(out + stem + 1, extension);
}

int TypeNameOffset(const char* name)
{
    size_t dot = RealDotIndex(name);
    return name[dot] == '.' ? int(dot + 1) : -1;
}

std::string ResolveReadName(const char* name)
{
    struct stat st;
    if (name == nullptr || ::stat(name, &st) == 0)
        return name ? name : "";
    const char* slash = std::strrchr(name, '/');
    std::string folder = slash ? std::string(name, size_t(slash - name) + (slash == name ? 1 : 0)) : ".";
    const char* base = slash ? slash + 1 : name;
    if (*base == '\0')
        return name;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return name;
    std::string match;
    int matches = 0;
    while (struct dirent* e = ::readdir(dir)) {
        if (::strcasecmp(e->d_name, base) == 0) {
            matches++;
            match = e->d_name;
        }
    }
    ::closedir(dir);
    if (matches != 1)
        return name;
    return slash ? std::string(name, size_t(slash - name) + 1) + match : match;
}

bool RegularFileExists(const char* name)
{
    struct stat st;
    return name != nullptr && ::stat(ResolveReadName(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int OpenInputFile(const char* name)
{
    if (name == nullptr)
        return -1;
    int fd = ::open(ResolveReadName(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Callers take a handle of 0 for "nothing opened".
    if (fd == 0) {
        int moved = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
        ::close(0);
        fd = moved;
    }
    // A run never reads the file it is to replace.
    RefuseOutputAsInput(fd);
    return fd;
}
