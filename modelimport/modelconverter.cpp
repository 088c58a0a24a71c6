#include "modelimport/modelconverter.h"

#include "modelimport/confinedio.h"
#include "modelimport/rgbapng.h"
#include "modelimport/skeletonadaptation.h"
#include "scene/modelanswer.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// assimp hands every format's texture coordinates with v running up from the image's last
// row; the scene import takes the first row as v = 0 (the shipped show's files store 1 - v),
// so v is turned once here. Texture transforms are baked into the coordinates, meshes
// without normals get smooth ones, and points and lines, which the show cannot draw, go.
constexpr unsigned int ReadFlags = aiProcess_Triangulate | aiProcess_TransformUVCoords | aiProcess_FlipUVs
                                   | aiProcess_GenSmoothNormals | aiProcess_SortByPType;

std::string plural(std::size_t count, const std::string& one, const std::string& many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : ", ") + part;
    }
    return text;
}

// A node with several meshes (a glTF mesh of several primitives, one per material) becomes
// a node per mesh below it, so each keeps its own material and every triangle is drawn.
unsigned splitMeshes(aiNode& node)
{
    unsigned split = 0;
    for (unsigned int i = 0; i < node.mNumChildren; ++i) {
        split += splitMeshes(*node.mChildren[i]);
    }
    if (node.mNumMeshes <= 1) {
        return split;
    }
    const unsigned count = node.mNumMeshes;
    auto** children = new aiNode*[node.mNumChildren + count];
    std::copy(node.mChildren, node.mChildren + node.mNumChildren, children);
    for (unsigned k = 0; k < count; ++k) {
        auto* part = new aiNode(std::string(node.mName.C_Str()) + " part " + std::to_string(k + 1));
        part->mParent = &node;
        part->mNumMeshes = 1;
        part->mMeshes = new unsigned int[1]{node.mMeshes[k]};
        children[node.mNumChildren + k] = part;
    }
    delete[] node.mChildren;
    node.mChildren = children;
    node.mNumChildren += count;
    delete[] node.mMeshes;
    node.mMeshes = nullptr;
    node.mNumMeshes = 0;
    return split + 1;
}

// The scale goes on a node of its own below the root, which takes the root's meshes and
// children: a script's track of the model sets the root's whole transform.
void scaleBelowRoot(aiNode& root, float scale)
{
    auto* scaled = new aiNode(std::string(root.mName.C_Str()) + " at scale");
    aiMatrix4x4::Scaling(aiVector3D(scale), scaled->mTransformation);
    scaled->mParent = &root;
    std::swap(scaled->mMeshes, root.mMeshes);
    std::swap(scaled->mNumMeshes, root.mNumMeshes);
    std::swap(scaled->mChildren, root.mChildren);
    std::swap(scaled->mNumChildren, root.mNumChildren);
    for (unsigned int i = 0; i < scaled->mNumChildren; ++i) {
        scaled->mChildren[i]->mParent = scaled;
    }
    root.mChildren = new aiNode* [1] { scaled };
    root.mNumChildren = 1;
}

void removeProperty(aiMaterial& material, const char* key, unsigned int type, unsigned int index)
{
    for (unsigned int i = 0; i < material.mNumProperties; ++i) {
        aiMaterialProperty* property = material.mProperties[i];
        if (property->mKey == aiString(key) && property->mSemantic == type && property->mIndex == index) {
            delete property;
            std::copy(material.mProperties + i + 1, material.mProperties + material.mNumProperties,
                      material.mProperties + i);
            --material.mNumProperties;
            return;
        }
    }
}

// Where a material's colour image is: the diffuse slot, or glTF's base colour.
std::optional<aiTextureType> colourSlot(const aiMaterial& material)
{
    for (const aiTextureType type : {aiTextureType_DIFFUSE, aiTextureType_BASE_COLOR}) {
        if (material.GetTextureCount(type) > 0) {
            return type;
        }
    }
    return std::nullopt;
}

class Conversion {
public:
    Conversion(const ConversionJob& job, ConversionResult& result)
        : _job(job),
          _result(result),
          _name(modelName(job.source)),
          _io(new ConfinedIoSystem(fs::path(job.source).parent_path(), job.source))
    {
        _importer.SetIOHandler(_io); // owned by the importer from here on
        _importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    }

    void run()
    {
        const std::string file = "models/" + fs::path(_job.source).filename().string();
        if (_importer.ReadFile(_job.source, ReadFlags) == nullptr) {
            fail(file, "cannot be read: " + reason(_importer.GetErrorString()));
            return;
        }
        std::unique_ptr<aiScene> scene(_importer.GetOrphanedScene());
        if (scene->mRootNode == nullptr || scene->mNumMeshes == 0) {
            fail(file, "holds no triangles to draw");
            return;
        }
        _scene = scene.get();
        const std::optional<std::string> refusedWhileReading = firstRefused();
        adaptImages();
        const unsigned split = splitMeshes(*scene->mRootNode);
        if (split > 0) {
            _adapted.push_back(plural(split, "node", "nodes") + " of several meshes split");
        }
        adaptBones();
        if (_job.scale != 1.0f) {
            scaleBelowRoot(*scene->mRootNode, _job.scale);
            std::ostringstream text;
            text << "scaled by " << _job.scale;
            _adapted.push_back(text.str());
        }
        modelanswer::markBroughtIn(*scene);
        if (refusedWhileReading) {
            _faults.push_back("refused " + *refusedWhileReading + ": it lies outside the models folder");
        }
        if (_job.write && !writeModel()) {
            return;
        }
        _result.converted = true;
        _result.report = reportLine(file);
        _result.fault = joined(_faults);
        for (const std::string& companion : _io->companions()) {
            _result.companions.push_back(companion);
        }
    }

private:
    // The reader's words, without the full stop the message puts after them.
    static std::string reason(std::string text)
    {
        const std::size_t end = text.find_last_not_of(" \t\r\n.");
        return end == std::string::npos ? "no reason given" : text.substr(0, end + 1);
    }

    // The first path assimp was refused; those after it are the reader's own guesses.
    std::optional<std::string> firstRefused() const
    {
        if (_io->refused().empty()) {
            return std::nullopt;
        }
        return _io->refused().front();
    }

    void fail(const std::string& file, const std::string& why)
    {
        _result.report = "Model " + file + " was not brought in: it " + why + ".";
        if (const std::optional<std::string> refused = firstRefused()) {
            _result.report += " It names " + *refused + ", which lies outside the models folder and was not read.";
        }
    }

    // Every colour image becomes an RGBA PNG of the import step's own in textures/, named in
    // the material; one the decoder cannot read is left out, and the material keeps its colour.
    void adaptImages()
    {
        std::map<std::string, std::string> written; // image as the model names it -> textures/ name
        for (unsigned int m = 0; m < _scene->mNumMaterials; ++m) {
            aiMaterial& material = *_scene->mMaterials[m];
            const std::optional<aiTextureType> slot = colourSlot(material);
            if (!slot) {
                continue;
            }
            aiString path;
            material.GetTexture(*slot, 0, &path);
            const std::string named = path.C_Str();
            auto found = written.find(named);
            if (found == written.end()) {
                found = written.emplace(named, writeImage(named)).first;
            }
            for (const aiTextureType type : {aiTextureType_DIFFUSE, aiTextureType_BASE_COLOR}) {
                removeProperty(material, _AI_MATKEY_TEXTURE_BASE, type, 0);
            }
            if (!found->second.empty()) {
                const aiString image(found->second);
                material.AddProperty(&image, AI_MATKEY_TEXTURE_DIFFUSE(0));
            }
        }
        // Embedded images now live in textures/; the written model need not carry them.
        for (unsigned int i = 0; i < _scene->mNumTextures; ++i) {
            delete _scene->mTextures[i];
        }
        delete[] _scene->mTextures;
        _scene->mTextures = nullptr;
        _scene->mNumTextures = 0;
    }

    // The textures/ name of the image written, or empty when it could not be.
    std::string writeImage(const std::string& named)
    {
        RgbaPng png;
        std::string why;
        if (const aiTexture* embedded = _scene->GetEmbeddedTexture(named.c_str())) {
            png = embedded->mHeight == 0
                      ? RgbaPng::decode(reinterpret_cast<const unsigned char*>(embedded->pcData), embedded->mWidth, why)
                      : RgbaPng::fromTexels(*embedded, why);
        } else if (const std::optional<fs::path> file = _io->inside(named)) {
            png = RgbaPng::read(*file, why);
            if (png.valid()) {
                _io->noteCompanion(*file);
            }
        } else {
            why = "it lies outside the models folder";
        }
        const std::string shown = named.rfind("*", 0) == 0 ? "embedded image " + named.substr(1) : named;
        if (!png.valid()) {
            _leftOut.push_back("image " + shown);
            _faults.push_back("image " + shown + " is left out: " + why);
            return {};
        }
        const unsigned index = _imagesWritten++;
        const std::string target = convertedImagePath(_name, index);
        if (_job.write && !png.write(fs::path(_job.showFolder) / target, why)) {
            _faults.push_back("image " + shown + " could not be written: " + why);
            return {};
        }
        if (png.wasConverted()) {
            ++_imagesConverted;
        }
        return fs::path(target).filename().string();
    }

    // Skins and clips become the skeleton the scene import reads (see adaptSkeleton), within
    // the bone slots the show's other objects leave.
    void adaptBones()
    {
        const SkeletonReport skeleton = adaptSkeleton(*_scene, _name, _job.freeBoneSlots);
        _result.bones = skeleton.bones;
        _clips = skeleton.clips;
        _adapted.insert(_adapted.end(), skeleton.adapted.begin(), skeleton.adapted.end());
        _leftOut.insert(_leftOut.end(), skeleton.leftOut.begin(), skeleton.leftOut.end());
    }

    bool writeModel()
    {
        const fs::path target = fs::path(_job.showFolder) / convertedModelPath(_name);
        const fs::path partial = target.string() + ".partial_";
        Assimp::Exporter exporter;
        std::error_code error;
        fs::create_directories(target.parent_path(), error);
        if (exporter.Export(_scene, "assbin", partial.string()) != aiReturn_SUCCESS) {
            _result.report = "Model models/" + fs::path(_job.source).filename().string()
                             + " was not brought in: " + convertedModelPath(_name)
                             + " cannot be written: " + reason(exporter.GetErrorString()) + ".";
            fs::remove(partial, error);
            return false;
        }
        fs::rename(partial, target, error);
        removeStaleImages();
        return !error;
    }

    // Images of an earlier conversion beyond this one's count.
    void removeStaleImages()
    {
        std::error_code error;
        const fs::path textures = fs::path(_job.showFolder) / "textures";
        for (unsigned index = _imagesWritten;; ++index) {
            if (!fs::remove(textures / fs::path(convertedImagePath(_name, index)).filename(), error)) {
                return;
            }
        }
    }

    std::string reportLine(const std::string& file) const
    {
        std::size_t triangles = 0;
        for (unsigned int i = 0; i < _scene->mNumMeshes; ++i) {
            triangles += _scene->mMeshes[i]->mNumFaces;
        }
        std::vector<std::string> adapted = _adapted;
        if (_imagesConverted > 0) {
            adapted.insert(adapted.begin(), plural(_imagesConverted, "image", "images") + " made RGBA PNG");
        }
        std::string line = "Model " + file + ": " + plural(_scene->mNumMeshes, "mesh", "meshes") + ", "
                           + plural(triangles, "triangle", "triangles") + ", "
                           + plural(_imagesWritten, "texture", "textures") + ", "
                           + plural(_result.bones, "bone", "bones") + ", " + plural(_clips.size(), "clip", "clips");
        if (!_clips.empty()) {
            line += " (" + joined(_clips) + ")";
        }
        if (!adapted.empty()) {
            line += "; adapted: " + joined(adapted);
        }
        if (!_leftOut.empty()) {
            line += "; left out: " + joined(_leftOut);
        }
        return line + ".";
    }

    const ConversionJob& _job;
    ConversionResult& _result;
    std::string _name;
    ConfinedIoSystem* _io;
    Assimp::Importer _importer;
    aiScene* _scene = nullptr;
    unsigned _imagesWritten = 0;
    unsigned _imagesConverted = 0;
    std::vector<std::string> _clips;
    std::vector<std::string> _adapted;
    std::vector<std::string> _leftOut;
    std::vector<std::string> _faults;
};

} // namespace

ConversionResult convertModel(const ConversionJob& job)
{
    ConversionResult result;
    Conversion(job, result).run();
    return result;
}
