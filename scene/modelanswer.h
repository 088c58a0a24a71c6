#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct aiScene;

namespace Assimp {
class Importer;
}

// What the import helper (quillmoor-import) hands back for one model file: one kind byte,
// then the body. The helper reads the file exactly as the scene import always has, and
// sends the scene in assimp's own binary form ("assbin"), so the program rebuilds the
// same aiScene without ever running a format reader in its own process.
namespace modelanswer {

enum class Kind : char {
    Scene = 'S',   // body: the mesh names (see sceneBody), then the scene as assbin
    Null = 'N',    // body: the importer's error text; the file cannot be read
    Refused = 'R', // body: why the program could not survive the scene it got
};

// The environment variable through which the program tells the helper its process id: the
// helper asks to be ended when its parent goes, and checks that the parent had not already
// gone before it asked.
constexpr std::string_view ParentVariable = "QUILLMOOR_IMPORT_PARENT";

// Every model the import step writes into a show's objects/ carries this key (a bool, true) in
// its root node's metadata. The scene import reads such a model as its format means it (the
// texture wrap and alpha modes its materials state) and numbers its bones after those of the
// show's own files; the show's own files keep the reading they were made for.
constexpr const char* BroughtInKey = "QuillmoorBroughtIn";

// How the import step names what it writes into objects/: assimp's binary form, which
// answerFor reads as that whatever the file's first bytes suggest.
constexpr std::string_view ConvertedExtension = ".qmodel";

// Sets BroughtInKey on the scene's root node, keeping any metadata it has.
void markBroughtIn(aiScene& scene);
bool isBroughtIn(const aiScene& scene);

// aiProcess_Triangulate and no other post-processing.
constexpr unsigned int ImportFlags = 8;

// The program walks the node tree recursively (import, posing, destruction), and so does
// assimp's assbin reader; a chain deeper than this would exhaust the program's stack.
constexpr std::size_t DeepestNesting = 1000;

// assbin leaves out the names of meshes, which the import's messages use; they travel
// ahead of it: their count, then each one's length and bytes, as 32-bit little-endian
// numbers.
std::string sceneBody(const aiScene& scene, std::string_view assbin);

struct SceneParts {
    std::vector<std::string> meshNames;
    std::string_view assbin;
};

// The parts of a Scene body; nothing when it is cut short.
std::optional<SceneParts> sceneParts(std::string_view body);

// Reads the model file at `path` with `importer` and returns the whole answer: kind byte
// and body. The scene stays with the importer, so the helper may leave without taking
// apart a tree that is too deep to take apart.
std::string answerFor(Assimp::Importer& importer, const std::string& path);

} // namespace modelanswer
