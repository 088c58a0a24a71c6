/*
 * Reloads a set of programs, joins their distinct failures into one text and logs them only when
 * that text differs from the last reload's.
 */
#include "engine/programreload.h"

#include "log/log.h"

#include <algorithm>
#include <utility>
#include <vector>

bool ProgramReload::reload(std::span<Shader* const> programs)
{
    std::vector<std::string> problems;
    std::vector<std::string> drawingOn;
    for (Shader* program : programs) {
        if (program == nullptr || program->reload(Shader::Failure::Kept)) {
            continue;
        }
        if (std::find(problems.begin(), problems.end(), program->problem()) == problems.end()) {
            problems.push_back(program->problem());
        }
        // A program that never built has nothing to draw on with.
        if (program->built()) {
            drawingOn.push_back(program->notRebuiltLine());
        }
    }
    std::string problem;
    for (const std::string& text : problems) {
        problem += (problem.empty() ? "" : "\n") + text;
    }
    // Compared as a whole: when one of two failures is fixed the text changes, and the remaining
    // one is printed again.
    if (problem != _problem) {
        for (const std::string& text : problems) {
            Log::error(Log::Form::AsWritten) << text;
        }
        for (const std::string& line : drawingOn) {
            Log::error() << line;
        }
    }
    _problem = std::move(problem);
    return _problem.empty();
}
