#pragma once

#include "scene/armatureobject.h"
#include "scene/loadscene.h"
#include "scene/scenefileloader.h"
#include "scene/sceneobject.h"
#include "scene/skinbinding.h"

#include "support/glcontext.h"
#include "support/logcapture.h"

#include <glm/mat4x4.hpp>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// Runs each test inside a stage folder that looks like the program's working directory:
// assets/shader links to the repository's shaders (the import asks the program cache for
// "phongPhong"), assets/textures holds copies of the fixture textures, and
// assets/escaped.png is a real image just outside the texture folder. boneNames is
// process-wide and never cleared by the import, so each test starts with it empty and
// gets the previous contents back afterwards.
class SceneImportTest : public GLTest {
public:
    struct Import {
        std::unique_ptr<SceneObject> root;
        std::vector<std::string> lines; // what the import printed, line by line
    };

protected:
    static std::filesystem::path stage()
    {
        return std::filesystem::temp_directory_path() / ("quillmoor-import-" + std::to_string(::getpid()));
    }

    static std::string dataPath(const std::string& relative)
    {
        return std::string(QUILLMOOR_TEST_DATA) + "/import/" + relative;
    }

    static void SetUpTestSuite()
    {
        namespace fs = std::filesystem;
        const fs::path repository = fs::path(QUILLMOOR_TEST_DATA).parent_path().parent_path();
        fs::remove_all(stage());
        fs::create_directories(stage() / "assets" / "textures");
        fs::create_directory_symlink(repository / "assets" / "shader", stage() / "assets" / "shader");
        fs::copy(dataPath("textures"), stage() / "assets" / "textures");
        fs::copy_file(dataPath("textures/rgba.png"), stage() / "assets" / "escaped.png");
    }

    static void TearDownTestSuite() { std::filesystem::remove_all(stage()); }

    void SetUp() override
    {
        GLTest::SetUp();
        _previousDirectory = std::filesystem::current_path();
        std::filesystem::current_path(stage());
        _previousBoneNames = boneNames;
        boneNames.clear();
    }

    void TearDown() override
    {
        boneNames = _previousBoneNames;
        std::filesystem::current_path(_previousDirectory);
        GLTest::TearDown();
    }

    // Imports one model file, given by its path, below a fresh root.
    static Import importPath(const std::string& path)
    {
        Import result{std::make_unique<SceneObject>("root", glm::mat4(1.0f), nullptr), {}};
        const LogCapture log;
        {
            SceneFileLoader loader(path, result.root.get());
            bindSkins({loader.takeSkins()});
        }
        result.lines = log.lines();
        return result;
    }

    static Import importFile(const std::string& relative) { return importPath(dataPath(relative)); }

    static Import importFolder(const std::string& relative)
    {
        const LogCapture log;
        std::unique_ptr<SceneObject> root = loadScene(dataPath(relative));
        return {std::move(root), log.lines()};
    }

    // The first object in pre-order whose name is exactly `name`.
    static SceneObject* named(SceneObject* root, const std::string& name)
    {
        SceneObject* found = nullptr;
        root->traverse([&](SceneObject* object) {
            if (found == nullptr && object->_name == name) {
                found = object;
            }
        });
        return found;
    }

    static ArmatureObject* armatureNamed(SceneObject* root, const std::string& name)
    {
        return dynamic_cast<ArmatureObject*>(named(root, name));
    }

    static std::vector<std::string> childNames(const SceneObject& object)
    {
        std::vector<std::string> names;
        for (const auto& child : object._children) {
            names.push_back(child->_name);
        }
        return names;
    }

    // A vertex's weights record whose first weights are `leading`, the rest 0.
    static BoneWeights weightsOf(std::initializer_list<float> leading)
    {
        BoneWeights record;
        std::copy(leading.begin(), leading.end(), record.weights.begin());
        return record;
    }

    static void expectMatrixNear(const glm::mat4& actual, const glm::mat4& expected)
    {
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 4; ++row) {
                EXPECT_NEAR(actual[column][row], expected[column][row], 1e-5f)
                    << "row " << row << ", column " << column;
            }
        }
    }

private:
    std::filesystem::path _previousDirectory;
    std::vector<std::string> _previousBoneNames;
};

// Names parameterized cases after their model file, without its extension.
template <typename Case>
std::string fileStem(const ::testing::TestParamInfo<Case>& parameter)
{
    return parameter.param.file.substr(0, parameter.param.file.find('.'));
}
