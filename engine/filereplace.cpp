#include "engine/filereplace.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file a link names is the one to replace: renaming over the link would cut it. A new
// file is made where it is asked for, with the mode the user's umask gives.
bool resolve(const std::filesystem::path& target, std::filesystem::path& path, struct stat& original, bool& existed,
             std::string& whyNot)
{
    std::error_code error;
    existed = std::filesystem::exists(target, error);
    if (error) {
        whyNot = "cannot reach " + target.string() + ": " + error.message();
        return false;
    }
    if (!existed) {
        path = target;
        return true;
    }
    path = std::filesystem::canonical(target, error);
    if (error) {
        whyNot = "cannot find " + target.string() + ": " + error.message();
        return false;
    }
    if (::stat(path.c_str(), &original) != 0) {
        whyNot = "cannot find " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(original.st_mode)) {
        whyNot = path.string() + " is not a plain file; it is left as it is";
        return false;
    }
    // A file without any write permission is read-only on purpose, even to the superuser.
    if (::access(path.c_str(), W_OK) != 0 || (original.st_mode & 0222) == 0) {
        whyNot = path.string() + " is read-only; it is left as it is";
        return false;
    }
    return true;
}

} // namespace

bool replaceFile(const std::filesystem::path& target, std::string_view bytes, std::string& whyNot)
{
    std::filesystem::path path;
    struct stat original = {};
    bool existed = false;
    if (!resolve(target, path, original, existed, whyNot)) {
        return false;
    }
    const std::filesystem::path aside = path.string() + ".saving";
    int file = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, existed ? 0600 : 0666);
    // Only what this write made is taken away on a failure: a folder standing there is not its own.
    const bool made = file >= 0;
    const auto fail = [&](const char* what) {
        whyNot = std::string(what) + " " + aside.string() + ": " + std::strerror(errno);
        if (file >= 0) {
            ::close(file);
        }
        if (made) {
            std::error_code ignored;
            std::filesystem::remove(aside, ignored);
        }
        return false;
    };
    if (file < 0) {
        return fail("cannot create");
    }
    if (existed && ::fchmod(file, original.st_mode & 07777) != 0) {
        return fail("cannot set the mode of");
    }
    // Only the superuser may give the file back to its owner; anyone else owns what they write.
    if (existed && ::geteuid() == 0 && ::fchown(file, original.st_uid, original.st_gid) != 0) {
        return fail("cannot set the owner of");
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::write(file, bytes.data() + written, bytes.size() - written);
        if (step < 0 && errno == EINTR) {
            continue;
        }
        if (step <= 0) {
            return fail("cannot write");
        }
        written += static_cast<std::size_t>(step);
    }
    if (::fsync(file) != 0) {
        return fail("cannot write");
    }
    // A full disk may show only when the file is closed.
    if (::close(std::exchange(file, -1)) != 0) {
        return fail("cannot write");
    }
    if (::rename(aside.c_str(), path.c_str()) != 0) {
        whyNot = "cannot replace " + path.string() + ": " + std::strerror(errno);
        std::error_code ignored;
        std::filesystem::remove(aside, ignored);
        return false;
    }
    return true;
}
