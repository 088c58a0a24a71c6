#include "script/scriptfile.h"

#include "script/scriptedit.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void ScriptFile::loaded(std::filesystem::path path, std::string text)
{
    if (path != _path) {
        _undo.clear();
        _redo.clear();
        _changedOnDisk = false;
    } else if ((!_undo.empty() || !_redo.empty()) && text != _loaded) {
        _undo.clear();
        _redo.clear();
        _changedOnDisk = true;
    }
    _path = std::move(path);
    _loaded = std::move(text);
}

bool ScriptFile::read(const std::filesystem::path& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

bool ScriptFile::unchanged(std::string& whyNot) const
{
    std::string now;
    if (!read(_path, now)) {
        whyNot = _path.string() + " cannot be read";
        return false;
    }
    if (now != _loaded) {
        whyNot = _path.string() + " was changed since the show loaded it; load it first (F2)";
        return false;
    }
    return true;
}

bool ScriptFile::edit(const std::function<ScriptEdit(std::string_view text)>& change, std::string& whyNot)
{
    if (_path.empty()) {
        whyNot = "no script has been loaded";
        return false;
    }
    if (!unchanged(whyNot)) {
        return false;
    }
    const ScriptEdit edit = change(_loaded);
    if (!edit.text) {
        whyNot = _path.string() + ": " + edit.error;
        return false;
    }
    if (!writeSafely(_path, *edit.text, whyNot)) {
        return false;
    }
    _undo.push_back(std::exchange(_loaded, *edit.text));
    _redo.clear();
    _changedOnDisk = false;
    return true;
}

bool ScriptFile::insertKeyframe(std::string_view member, double ticks, std::string_view keyframe, std::string& whyNot)
{
    return edit([&](std::string_view text) { return ::insertKeyframe(text, member, ticks, keyframe); }, whyNot);
}

bool ScriptFile::stillAsWritten(std::string_view step, std::string& whyNot) const
{
    std::string now;
    if (!read(_path, now)) {
        whyNot = _path.string() + " cannot be read";
        return false;
    }
    if (now != _loaded) {
        whyNot = _path.string() + " was changed since the show loaded it and is no longer what the last "
                 + std::string(step) + " wrote; it is kept as it is";
        return false;
    }
    return true;
}

std::string ScriptFile::historyGone() const
{
    return _path.string() + " was changed on disk after the show's last edit; its undo history starts afresh from"
                            " that file";
}

bool ScriptFile::undo(std::string& whyNot)
{
    if (_undo.empty()) {
        whyNot = _changedOnDisk ? historyGone() : "there is no edit to undo";
        return false;
    }
    if (!stillAsWritten("edit", whyNot) || !writeSafely(_path, _undo.back(), whyNot)) {
        return false;
    }
    _redo.push_back(std::exchange(_loaded, std::move(_undo.back())));
    _undo.pop_back();
    return true;
}

bool ScriptFile::redo(std::string& whyNot)
{
    if (_redo.empty()) {
        whyNot = _changedOnDisk ? historyGone() : "there is no undone edit to make again";
        return false;
    }
    if (!stillAsWritten("undo", whyNot) || !writeSafely(_path, _redo.back(), whyNot)) {
        return false;
    }
    _undo.push_back(std::exchange(_loaded, std::move(_redo.back())));
    _redo.pop_back();
    return true;
}

bool ScriptFile::writeSafely(const std::filesystem::path& link, std::string_view text, std::string& whyNot)
{
    // The file a link names is the one to replace: renaming over the link would cut it.
    std::error_code error;
    const std::filesystem::path path = std::filesystem::canonical(link, error);
    if (error) {
        whyNot = "cannot find " + link.string() + ": " + error.message();
        return false;
    }
    struct stat original = {};
    if (::stat(path.c_str(), &original) != 0) {
        whyNot = "cannot find " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    // A file without any write permission is read-only on purpose, even to the superuser.
    if (::access(path.c_str(), W_OK) != 0 || (original.st_mode & 0222) == 0) {
        whyNot = path.string() + " is read-only; it is left as it is";
        return false;
    }
    const std::filesystem::path aside = path.string() + ".saving";
    int file = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const auto fail = [&](const char* what) {
        whyNot = std::string(what) + " " + aside.string() + ": " + std::strerror(errno);
        if (file >= 0) {
            ::close(file);
        }
        std::error_code ignored;
        std::filesystem::remove(aside, ignored);
        return false;
    };
    if (file < 0) {
        return fail("cannot create");
    }
    if (::fchmod(file, original.st_mode & 07777) != 0) {
        return fail("cannot set the mode of");
    }
    // Only the superuser may give the file back to its owner; anyone else owns what they write.
    if (::geteuid() == 0 && ::fchown(file, original.st_uid, original.st_gid) != 0) {
        return fail("cannot set the owner of");
    }
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t step = ::write(file, text.data() + written, text.size() - written);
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
