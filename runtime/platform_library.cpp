// Search path and library loading. One search order serves both SearchPath and
// LoadLibrary by bare name: the host program's folder, the current folder,
// then each folder of PATH. The library's file names come in any letter case
// (GEN.ZEL, gen.zel), so a name matches a file without regard to case; the
// exact spelling wins, then the first match in name order.
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/platform.h"

namespace {

bool IsFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file of folder whose name equals name ignoring case, or "".
std::string FindInFolder(const std::string& folder, const std::string& name)
{
    std::string exact = folder + "/" + name;
    if (IsFile(exact))
        return exact;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return "";
    std::string best;
    while (dirent* e = readdir(dir)) {
        if (strcasecmp(e->d_name, name.c_str()) != 0)
            continue;
        if ((best.empty() || strcmp(e->d_name, best.c_str()) < 0) && IsFile(folder + "/" + e->d_name))
            best = e->d_name;
    }
    closedir(dir);
    return best.empty() ? "" : folder + "/" + best;
}

std::string HostFolder()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "";
    buf[n] = '\0';
    char* slash = strrchr(buf, '/');
    if (!slash)
        return "";
    *slash = '\0';
    return buf[0] ? buf : "/";
}

std::string CurrentFolder()
{
    char buf[4096];
    return getcwd(buf, sizeof buf) ? buf : "";
}

std::string Locate(const char* name)
{
    if (!name || !*name)
        return "";
    if (strchr(name, '/')) {
        std::string path = name;
        size_t slash = path.rfind('/');
        return FindInFolder(slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1));
    }
    std::string found;
    std::string host = HostFolder();
    if (!host.empty())
        found = FindInFolder(host, name);
    if (found.empty()) {
        std::string cwd = CurrentFolder();
        if (!cwd.empty())
            found = FindInFolder(cwd, name);
    }
    const char* path = getenv("PATH");
    while (found.empty() && path && *path) {
        const char* colon = strchr(path, ':');
        std::string folder = colon ? std::string(path, colon) : std::string(path);
        if (!folder.empty())
            found = FindInFolder(folder, name);
        path = colon ? colon + 1 : nullptr;
    }
    return found;
}

}  // namespace

uint32_t PosixSearchPath(const char* name, uint32_t size, char* buffer)
{
    std::string found = Locate(name);
    if (found.empty())
        return 0;
    uint32_t length = static_cast<uint32_t>(found.size());
    if (!buffer || length + 1 > size)
        return length + 1;
    memcpy(buffer, found.c_str(), length + 1);
    return length;
}

void* PosixLoadLibrary(const char* name)
{
    std::string found = Locate(name);
    if (found.empty())
        return nullptr;
    return dlopen(found.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* PosixGetProcAddress(void* module, const char* name)
{
    return module ? dlsym(module, name) : nullptr;
}

void PosixFreeLibrary(void* module)
{
    if (module)
        dlclose(module);
}
