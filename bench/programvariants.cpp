/*
 * Measures what parts of the scene's fragment program cost by loading edited copies into the
 * running renderer and timing the same frames with each. The constructor writes the copies to a
 * folder named after the process and lists them in _files; draw() takes the entries in turn, and
 * the destructor goes back to the shipped paths before deleting the folder. Each swap goes through
 * usePrograms(), which changes the main program and, where there is one, the cutout program
 * together.
 */
#include "programvariants.h"

#include "framelaps.h"
#include "presenter.h"

#include "app/quillmoor.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iostream>
#include <iterator>

#include <unistd.h>

namespace {

// The parts of the scene's fragment program the benchmark can take out: a name, the text of
// the shipped program, and what replaces it. The first leaves the program as it is, so that
// the variants are measured against frames drawn in turn with them.
struct FragmentVariant {
    const char* name;
    const char* from;
    const char* to;
};
// "as shipped" has to stay first, because the constructor keeps just that entry when --against is
// given alone. Each second text must match the shipped file character for character, and its first
// occurrence is the one replaced.
constexpr std::array<FragmentVariant, 6> fragmentVariants = {{
    {"as shipped", "void main()", "void main()"},
    {"no display curve", "fragColor = vec4(toDisplay(color), 1.0);", "fragColor = vec4(color, 1.0);"},
    {"no specular", "pow(max(dot(r, v), 0.0), Shininess)", "0.0"},
    {"no character shadow", "lit -= characterShadow(fs.worldPosition);", "lit -= 0.0;"},
    {"no lighting", "fragColor = vec4(toDisplay(color), 1.0);", "fragColor = vec4(toDisplay(base.rgb), 1.0);"},
    {"base colour only", "fragColor = vec4(toDisplay(color), 1.0);", "fragColor = base;"},
}};

} // namespace

// The shipped paths are copied here, before any swap, because usePrograms() overwrites them in the
// programs themselves.
ProgramVariants::ProgramVariants(Quillmoor& show, const ShowBenchOptions& options)
    : _show(show),
      _vertexPath(show.renderer().program()._stagePaths.at(GL_VERTEX_SHADER)),
      _fragmentPath(show.renderer().program()._stagePaths.at(GL_FRAGMENT_SHADER)),
      _folder(std::filesystem::temp_directory_path() / ("show_bench_variants_" + std::to_string(getpid())))
{
    // With neither option nothing is written and _files stays empty, so the destructor reloads no
    // program.
    if (!options.variants && options.against.empty()) {
        return;
    }
    std::filesystem::create_directories(_folder);
    const std::filesystem::path shaders = std::filesystem::path(_fragmentPath).parent_path();
    std::filesystem::copy_file(shaders / "sceneconstants.h", _folder / "sceneconstants.h",
                               std::filesystem::copy_options::overwrite_existing);
    std::ifstream file(_fragmentPath);
    const std::string shipped((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (const auto& [name, from, to] : fragmentVariants) {
        // For --against alone, one entry is enough: the shipped text, as the baseline.
        if (!options.variants && _files.size() == 1) {
            break;
        }
        std::string text = shipped;
        const auto at = text.find(from);
        if (at == std::string::npos) {
            std::cout << "variant \"" << name << "\" left out: its text is not in " << _fragmentPath << "\n";
            continue;
        }
        text.replace(at, std::string(from).size(), to);
        // Numbered by the entries kept, not by the table's rows: if "no specular" is left out, "no
        // character shadow" becomes variant2.frag.
        const auto path = (_folder / (std::string("variant") + std::to_string(_files.size()) + ".frag")).string();
        // The unnamed stream closes at the end of this statement, so the file is complete before a
        // program is made from it.
        std::ofstream(path) << text;
        _files.push_back({name, _vertexPath, path});
    }
    if (!options.against.empty()) {
        const std::filesystem::path against(options.against);
        const Files files{"from " + options.against, (against / "phongPhong.vert").string(),
                          (against / "phongPhong.frag").string()};
        // Files that make no program would leave the shipped one measured under their name.
        std::string problem = usePrograms(files.vertex, files.fragment);
        usePrograms(_vertexPath, _fragmentPath);
        if (!problem.empty()) {
            std::replace(problem.begin(), problem.end(), '\n', ' ');
            // The destructor does not run for an object whose constructor has not finished, so the
            // folder has to go here.
            std::filesystem::remove_all(_folder);
            refuseShowBenchOption("bad value for --against: " + options.against
                                  + " (its programs cannot be made: " + problem + ")");
        }
        _files.push_back(files);
    }
}

ProgramVariants::~ProgramVariants()
{
    if (!_files.empty()) {
        usePrograms(_vertexPath, _fragmentPath);
    }
    std::error_code ignored;
    // The overload with an error code reports a failed removal without throwing, which would end
    // the program from a destructor.
    std::filesystem::remove_all(_folder, ignored);
}

std::vector<std::string> ProgramVariants::names() const
{
    std::vector<std::string> names;
    for (const Files& files : _files) {
        names.push_back(files.name);
    }
    return names;
}

// Both programs are given the new paths and reloaded even if the first fails; the first problem
// met is the one returned.
std::string ProgramVariants::usePrograms(const std::string& vertex, const std::string& fragment)
{
    std::string problem;
    for (Shader* program : {&_show.renderer().program(), _show.renderer().gpu().cutoutProgram()}) {
        if (program != nullptr) {
            program->_stagePaths[GL_VERTEX_SHADER] = vertex;
            program->_stagePaths[GL_FRAGMENT_SHADER] = fragment;
            if (!program->reload(Shader::Failure::Kept) && problem.empty()) {
                problem = program->problem();
            }
        }
    }
    return problem;
}

void ProgramVariants::draw(float moment, int count, const std::function<void()>& frame, Presenter& presenter,
                           ShowFigures& figures)
{
    for (const auto& [name, vertex, fragment] : _files) {
        usePrograms(vertex, fragment);
        // Back to the same moment for each entry, so that all are timed over the same frames.
        _show.seek(moment);
        // One frame drawn before the laps begin, so it is not among the `count` recorded.
        frame();
        FrameLaps laps;
        for (int i = 0; i < count; ++i) {
            frame();
            const FrameLaps::Lap lap = laps.lap();
            figures.variantFrames[name].add(lap.clock);
            figures.variantCpu[name].add(lap.cpu);
        }
        // Drains the GPU so that this entry's last frames do not run on into the next one's
        // timing.
        presenter.finish();
    }
}
