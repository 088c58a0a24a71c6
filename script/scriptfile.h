#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The animation script file as the show last loaded it, and the show's own edits to it:
// written safely (a file beside it, then renamed over it) and undone in turn.
struct ScriptEdit;

class ScriptFile {
public:
    // The show loaded `text` from `path`. A text other than the one the show last wrote or
    // loaded was changed on disk by someone else: the undo history starts afresh from it.
    void loaded(std::filesystem::path path, std::string text);
    const std::filesystem::path& path() const { return _path; }

    // The text as the show loaded it (or last wrote it).
    const std::string& text() const { return _loaded; }

    // Writes what `change` makes of the text (one of the edits of scriptedit.h). Nothing is
    // written when the file changed on disk since it was loaded, when the edit cannot be made
    // or when writing fails; `whyNot` then says why.
    bool edit(const std::function<ScriptEdit(std::string_view text)>& change, std::string& whyNot);
    // Puts a keyframe into `member`'s "ObjectAnimation" track (see insertKeyframe).
    bool insertKeyframe(std::string_view member, double ticks, std::string_view keyframe, std::string& whyNot);
    // Puts the file back as it was before the last edit that is not undone yet, but only while
    // the file still holds exactly what that edit wrote: later work is never thrown away.
    bool undo(std::string& whyNot);
    bool canUndo() const { return !_undo.empty(); }
    // Makes the last undone edit again, as long as no other edit came after the undo, and only
    // while the file still holds exactly what that undo wrote.
    bool redo(std::string& whyNot);
    bool canRedo() const { return !_redo.empty(); }

    static bool read(const std::filesystem::path& path, std::string& text);

private:
    // True when the file still holds what the show loaded.
    bool unchanged(std::string& whyNot) const;
    // True when the file still holds what the show's last write (by `step`: "edit", "undo") left.
    bool stillAsWritten(std::string_view step, std::string& whyNot) const;
    // Why there is nothing to undo or redo after the history was dropped.
    std::string historyGone() const;

    std::filesystem::path _path;
    std::string _loaded;
    // The texts before each edit, the last edit's last.
    std::vector<std::string> _undo;
    // The texts each undo took away, the last undo's last.
    std::vector<std::string> _redo;
    // The history was dropped because the file was changed on disk.
    bool _changedOnDisk = false;
};
