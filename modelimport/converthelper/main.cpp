// quillmoor-convert: brings one model of a show's models/ folder into the show for the
// program (see convertModel), or counts the bones of the show's other model files. Format
// readers can crash, hang or run out of memory on malformed files; here that costs only
// this process, which the program limits in time and this one in memory.
//
//   quillmoor-convert MODEL SHOW SCALE FREE_BONE_SLOTS
//   quillmoor-convert --companions MODEL   (reads the model and writes nothing)
//   quillmoor-convert --bones FILE...
//
// It answers on standard output, one "key<TAB>value" line each (see ConverterAnswer).

#include "modelimport/converteranswer.h"
#include "modelimport/modelconverter.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>

namespace {

// Enough for any model the show could draw; a file that needs more is refused by running out.
constexpr rlim_t AddressSpace = rlim_t{3} << 30;

// The bone slots the show's own files take: bones of one name share a slot, as the scene
// import numbers them by name.
unsigned countBones(int argc, char** argv)
{
    std::set<std::string> names;
    for (int i = 2; i < argc; ++i) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(argv[i], 8);
        for (unsigned int m = 0; scene != nullptr && m < scene->mNumMeshes; ++m) {
            for (unsigned int b = 0; b < scene->mMeshes[m]->mNumBones; ++b) {
                names.insert(scene->mMeshes[m]->mBones[b]->mName.C_Str());
            }
        }
    }
    return static_cast<unsigned>(names.size());
}

} // namespace

int main(int argc, char** argv)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reserves terabytes of address space for its shadow, which the limit
    // would refuse: the sanitizer build goes without it.
    const rlimit limit{AddressSpace, AddressSpace};
    ::setrlimit(RLIMIT_AS, &limit);
#endif
    if (argc >= 2 && std::string(argv[1]) == "--bones") {
        std::cout << countBones(argc, argv) << std::endl;
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--companions") {
        ConversionJob job;
        job.source = argv[2];
        job.write = false;
        std::cout << converteranswer::written(convertModel(job)) << std::flush;
        _exit(0);
    }
    if (argc != 5) {
        std::fprintf(stderr, "usage: quillmoor-convert MODEL SHOW SCALE FREE_BONE_SLOTS\n");
        return 2;
    }
    ConversionJob job;
    job.source = argv[1];
    job.showFolder = argv[2];
    job.scale = std::strtof(argv[3], nullptr);
    job.freeBoneSlots = static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10));
    try {
        std::cout << converteranswer::written(convertModel(job)) << std::flush;
    } catch (const std::bad_alloc&) {
        std::cout << converteranswer::written({false,
                                               "Model " + job.source + " was not brought in: it needs more than "
                                                   + std::to_string(AddressSpace >> 30) + " GB of memory.",
                                               {},
                                               {},
                                               0})
                  << std::flush;
    }
    _exit(0);
}
