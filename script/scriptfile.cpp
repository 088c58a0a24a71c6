#include "script/scriptfile.h"

#include "script/scriptedit.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

void ScriptFile::loaded(std::filesystem::path path, std::string text)
{
    if (path != _path) {
        _undo.clear();
        _redo.clear();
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
    return true;
}

bool ScriptFile::insertKeyframe(std::string_view member, double ticks, std::string_view keyframe, std::string& whyNot)
{
    return edit([&](std::string_view text) { return ::insertKeyframe(text, member, ticks, keyframe); }, whyNot);
}

bool ScriptFile::undo(std::string& whyNot)
{
    if (_undo.empty()) {
        whyNot = "there is no edit to undo";
        return false;
    }
    if (!unchanged(whyNot) || !writeSafely(_path, _undo.back(), whyNot)) {
        return false;
    }
    _redo.push_back(std::exchange(_loaded, std::move(_undo.back())));
    _undo.pop_back();
    return true;
}

bool ScriptFile::redo(std::string& whyNot)
{
    if (_redo.empty()) {
        whyNot = "there is no undone edit to make again";
        return false;
    }
    if (!unchanged(whyNot) || !writeSafely(_path, _redo.back(), whyNot)) {
        return false;
    }
    _undo.push_back(std::exchange(_loaded, std::move(_redo.back())));
    _redo.pop_back();
    return true;
}

bool ScriptFile::writeSafely(const std::filesystem::path& path, std::string_view text, std::string& whyNot)
{
    const std::filesystem::path aside = path.string() + ".saving";
    int file = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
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
