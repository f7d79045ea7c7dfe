// File permissions stop no read or write of root's: a test of a file that
// may not be read or written then runs its tool as nobody.
#pragma once
#include <filesystem>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.h"

// The prefix that runs a command as a user whom permissions stop ("" when
// this process is not root), or nothing when no such user can be had. The
// folder is opened to everyone so that user can work in it.
inline std::optional<std::string> AsOrdinaryUser(const TempDir& dir)
{
    if (::geteuid() != 0)
        return std::string();
    if (!std::filesystem::exists("/usr/bin/setpriv"))
        return std::nullopt;
    ::chmod(dir.path.c_str(), 0777);
    return std::string("/usr/bin/setpriv --reuid=nobody --regid=nogroup --clear-groups ");
}

// Makes path that user's, so that its own mode bits are what stops a read or
// a write (nothing to do when this process is not root).
inline void GiveToOrdinaryUser(const std::string& path)
{
    if (::geteuid() != 0)
        return;
    if (const struct passwd* pw = ::getpwnam("nobody"))
        (void)::chown(path.c_str(), pw->pw_uid, pw->pw_gid);
}
