// Folder search by wildcard and path splitting. The search hands back the
// entries sorted by name, so that the driver list comes out the same on every
// run whatever order the file system keeps.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "runtime/platform.h"

struct FindHandle {
    std::vector<FindData> entries;
    size_t next = 0;
};

bool WildcardMatch(const char* pattern, const char* name)
{
    // Greedy match with one remembered star: linear in practice and never
    // worse than the product of the two lengths.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?'
                   || (*pattern && tolower(static_cast<unsigned char>(*pattern))
                                       == tolower(static_cast<unsigned char>(*name)))) {
            pattern++;
            name++;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        pattern++;
    return *pattern == '\0';
}

FindHandle* PosixFindFirstFile(const char* pattern, FindData* data)
{
    std::string p = pattern ? pattern : "";
    size_t slash = p.rfind('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
    std::string mask = slash == std::string::npos ? p : p.substr(slash + 1);
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return nullptr;
    FindHandle* h = new FindHandle;
    while (dirent* e = readdir(dir)) {
        if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..") || strlen(e->d_name) >= kMaxPath)
            continue;
        if (!WildcardMatch(mask.c_str(), e->d_name))
            continue;
        FindData d{};
        strcpy(d.fileName, e->d_name);
        struct stat st;
        d.directory = stat((folder + "/" + e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        h->entries.push_back(d);
    }
    closedir(dir);
    std::sort(h->entries.begin(), h->entries.end(),
              [](const FindData& a, const FindData& b) { return strcmp(a.fileName, b.fileName) < 0; });
    if (h->entries.empty()) {
        delete h;
        return nullptr;
    }
    *data = h->entries[h->next++];
    return h;
}

int32_t PosixFindNextFile(FindHandle* handle, FindData* data)
{
    if (!handle || handle->next >= handle->entries.size())
        return 0;
    *data = handle->entries[handle->next++];
    return 1;
}

void PosixFindClose(FindHandle* handle)
{
    delete handle;
}

namespace {

void CopyPart(char* out, size_t size, const char* from, size_t length)
{
    if (!out)
        return;
    length = std::min(length, size - 1);
    memcpy(out, from, length);
    out[length] = '\0';
}

}  // namespace

void PosixSplitPath(const char* path, char* drive, char* dir, char* fname, char* ext)
{
    // There are no drive letters here: the drive part is always empty.
    CopyPart(drive, 3, "", 0);
    const char* slash = strrchr(path, '/');
    const char* base = slash ? slash + 1 : path;
    CopyPart(dir, 256, path, static_cast<size_t>(base - path));
    const char* dot = strrchr(base, '.');
    if (!dot)
        dot = base + strlen(base);
    CopyPart(fname, 256, base, static_cast<size_t>(dot - base));
    CopyPart(ext, 256, dot, strlen(dot));
}
