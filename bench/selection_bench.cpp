// The selected object's marks in the free camera's view (its box as drawn, its handles), a
// frame's worth: worked out on the CPU (the box of a skinned character vertex by vertex, the
// handles' lines and the hit-test of the pointer) and drawn at the show's size, beside the
// scene's own draw at that size in the same run, the baseline they add to. Needs a display;
// run from anywhere.
#include "draw/handles.h"
#include "draw/scenepick.h"
#include "draw/scenerenderer.h"
#include "draw/selectionrenderer.h"
#include "engine/assetroot.h"
#include "engine/glcontext.h"
#include "engine/rendertarget.h"
#include "log/log.h"
#include "scene/loadscene.h"
#include "scene/sceneobject.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include <filesystem>
#include <memory>

namespace {

constexpr int Width = 1600;
constexpr int Height = 900;

// The shipped scene on a context for the whole run, made on first use; null without a display.
SceneObject* scene()
{
    static const std::unique_ptr<SceneObject> root = []() -> std::unique_ptr<SceneObject> {
        std::filesystem::current_path(QUILLMOOR_ASSETS "/..");
        ContextParams params;
        params.title = "selection_bench";
        ContextFailure failure = ContextFailure::None;
        if (glfwInit() != GLFW_TRUE || makeGlContext(params, failure) == nullptr) {
            return nullptr;
        }
        const Log::Sink shown = Log::setSink([](Log::Level, std::string_view) {});
        std::unique_ptr<SceneObject> loaded = loadScene(assetRoot() + "objects");
        Log::setSink(shown);
        return loaded;
    }();
    return root.get();
}

// The village from above one corner, as the free camera might see it.
const glm::mat4 View = glm::ortho(-40.0f, 40.0f, -22.5f, 22.5f, -200.0f, 200.0f)
                       * glm::lookAt(glm::vec3(-30.0f, 25.0f, 30.0f), glm::vec3(0.0f), glm::vec3(0, 1, 0));

// The marks of the object named by the argument's index: 0 Orlo (skinned), 1 the village.
void selectionMarks(benchmark::State& state)
{
    SceneObject* root = scene();
    if (root == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    SceneObject* object = SceneObject::findByName(root, state.range(0) == 0 ? "Orlo" : "Village");
    const RenderTarget target(Width, Height, 4);
    target.bind();
    SelectionRenderer marks;
    for (auto _ : state) {
        const Box box = posedBounds(*object, 1.0f);
        const HandleLayout handles(View, glm::vec2(Width, Height), glm::vec3(object->_worldTransform[3]));
        const std::optional<Handle> lit = handles.hit(glm::vec2(Width / 2, Height / 2));
        marks.draw(View, SelectionMarks{box, handles, lit});
        glFinish();
    }
    state.SetLabel(object->_name);
}
BENCHMARK(selectionMarks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The baseline: the scene's own draw at the same size, through the same view.
void selectionMarksSceneDraw(benchmark::State& state)
{
    SceneObject* root = scene();
    if (root == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    const RenderTarget target(Width, Height, 4);
    target.bind();
    SceneRenderer renderer(*root);
    renderer.pose(1.0f);
    renderer.upload();
    SceneRenderer::View view;
    view.viewProjection = View;
    view.cameraPosition = glm::vec3(-30.0f, 25.0f, 30.0f);
    for (auto _ : state) {
        renderer.draw(view);
        glFinish();
    }
}
BENCHMARK(selectionMarksSceneDraw)->Unit(benchmark::kMillisecond);

} // namespace
