#pragma once

#include <cstddef>
#include <string>

namespace Assimp {
class Importer;
}

// What the import helper (quillmoor-import) hands back for one model file: one kind byte,
// then the body. The helper reads the file exactly as the scene import always has, and
// sends the scene in assimp's own binary form ("assbin"), so the program rebuilds the
// same aiScene without ever running a format reader in its own process.
namespace modelanswer {

enum class Kind : char {
    Scene = 'S',   // body: the scene as assbin
    Null = 'N',    // body: the importer's error text; the file cannot be read
    Refused = 'R', // body: why the program could not survive the scene it got
};

// aiProcess_Triangulate and no other post-processing.
constexpr unsigned int ImportFlags = 8;

// The program walks the node tree recursively (import, posing, destruction), and so does
// assimp's assbin reader; a chain deeper than this would exhaust the program's stack.
constexpr std::size_t DeepestNesting = 1000;

// Reads the model file at `path` with `importer` and returns the whole answer: kind byte
// and body. The scene stays with the importer, so the helper may leave without taking
// apart a tree that is too deep to take apart.
std::string answerFor(Assimp::Importer& importer, const std::string& path);

} // namespace modelanswer
