/*
 * Keeps the script's text in memory beside the file on disk and writes only while the two are
 * equal. An edit, an undo and a redo take the same path: compare the file with the held text,
 * replace the file, then shift whole texts between the held text and two stacks. The stacks change
 * after the write succeeded, so a failed write leaves them and the held text as they were.
 * loaded() has to come first, since it supplies the path and the text to compare with.
 */
#include "script/scriptfile.h"

#include "engine/filereplace.h"
#include "script/scriptedit.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <utility>

void ScriptFile::loaded(std::filesystem::path path, std::string text)
{
    // Reading back the show's own edit brings the same path and text, so neither branch runs and
    // the history survives. Another path drops it without setting the flag, as the old texts
    // belong to a different file.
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
    // Binary mode keeps line ends as they are, so the comparison with the held text is byte for
    // byte.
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
    // A number written as "nan" or "inf" would leave a script the show cannot load again.
    if (!nlohmann::json::accept(*edit.text)) {
        whyNot = _path.string()
                 + ": the edit would write a value the script cannot read back (a number that is"
                   " not finite); the file is left as it is";
        return false;
    }
    if (!replaceFile(_path, *edit.text, whyNot)) {
        return false;
    }
    // With A held and an edit that made B, A goes on the undo stack and B is held; undo() then
    // puts B on the redo stack and holds A again.
    _undo.push_back(std::exchange(_loaded, *edit.text));
    // The undone texts follow from a state this edit has left, so redoing one would wipe the edit
    // out.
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
    return _path.string()
           + " was changed on disk after the show's last edit; its undo history starts afresh from"
             " that file";
}

bool ScriptFile::undo(std::string& whyNot)
{
    if (_undo.empty()) {
        whyNot = _changedOnDisk ? historyGone() : "there is no edit to undo";
        return false;
    }
    if (!stillAsWritten("edit", whyNot) || !replaceFile(_path, _undo.back(), whyNot)) {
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
    if (!stillAsWritten("undo", whyNot) || !replaceFile(_path, _redo.back(), whyNot)) {
        return false;
    }
    // Unlike edit(), this keeps the rest of the redo stack, so several undone edits can be made
    // again in turn.
    _undo.push_back(std::exchange(_loaded, std::move(_redo.back())));
    _redo.pop_back();
    return true;
}
