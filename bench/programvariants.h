#pragma once

#include "showbenchoptions.h"
#include "showfigures.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class Presenter;
class Quillmoor;

// The scene's fragment program with parts taken out (--variants), each drawn over the same
// frames as the show: what a part costs is what the frame loses without it. Each variant is the
// shipped file with one piece of text replaced, written beside a copy of its includes. With
// --against DIR, the scene's programs made from the files in DIR take turns with the shipped
// ones too: a change to the programs, measured before and after in one run.
class ProgramVariants {
public:
    // Refuses --against (one line, exit code 2) when its files make no program.
    ProgramVariants(Quillmoor& show, const ShowBenchOptions& options);
    // The shipped programs back in place, the variants' files removed.
    ~ProgramVariants();
    ProgramVariants(const ProgramVariants&) = delete;
    ProgramVariants& operator=(const ProgramVariants&) = delete;

    bool empty() const { return _files.empty(); }
    std::vector<std::string> names() const;

    // Each variant over `count` frames from `moment`; `frame` draws one frame of the show.
    void draw(float moment, int count, const std::function<void()>& frame, Presenter& presenter, ShowFigures& figures);

private:
    struct Files {
        std::string name;
        std::string vertex;
        std::string fragment;
    };
    // The first reason a program could not be made from the files; empty when all were.
    std::string usePrograms(const std::string& vertex, const std::string& fragment);

    Quillmoor& _show;
    std::string _vertexPath;
    std::string _fragmentPath;
    std::filesystem::path _folder;
    std::vector<Files> _files;
};
