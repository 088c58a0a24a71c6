/*
 * Sets up the GPU side of a scene once, then shows it frame by frame. The constructor gathers the
 * tree's records, merges the meshes and hands the records to SceneGpu. After that a frame runs
 * pose, upload and draw in that order, with simulate or simulateAt moving the particles before the
 * draw. pose changes CPU lists only, and _posedWhole tells upload whether all of them or just the
 * moving records must be written.
 */
#include "draw/scenerenderer.h"

#include "draw/scenerecords.h"
#include "scene/sceneobject.h"

#include <GL/glew.h>
#include <glm/common.hpp>

#include <algorithm>
#include <initializer_list>

SceneRenderer::SceneRenderer(SceneObject& sceneRoot)
    : _sceneRoot(sceneRoot), _program(getShader("phongPhong")), _pose(sceneRoot)
{
    SceneRecords records = gatherSceneRecords(_sceneRoot);
    // Draw k of the one merged mesh is the k-th mesh node, like record k of the buffers.
    if (!records.geometry.empty()) {
        _mesh.emplace(DrawCallInfo::fromGeometryData(records.geometry), records.geometry);
        _mesh->setLabel("scene mesh");
    }
    for (std::size_t k = 0; k < records.geometry.size(); ++k) {
        // The corners are the mesh's own, so the model matrix places them in the world before they
        // are merged.
        const Box placed = transformed({records.geometry[k].boundsMin, records.geometry[k].boundsMax},
                                       records.objects[k].modelMatrix);
        // The first box replaces the empty one: merged with its minimum of 1, a box from 5 to 6
        // would grow to span 1 to 6.
        _bounds = _bounds.empty() ? placed : Box{glm::min(_bounds.min, placed.min), glm::max(_bounds.max, placed.max)};
    }
    glUseProgram(_program->_program);
    _gpu = std::make_unique<SceneGpu>(_sceneRoot, records);
    // Moved out only now, since the bounds and SceneGpu read these lists above.
    _objectRecords = std::move(records.objects);
    _boneMatrices = std::move(records.boneMatrices);
    _gpu->bind();
    setLight();
    glClearColor(0.23f, 0.3f, 0.4f, 1.0f);
    // draw relies on culling and depth testing but does not enable them itself, so code that turns
    // them off must turn them on again.
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    _particles = std::make_unique<ParticleSystem>();
}

bool SceneRenderer::built() const
{
    const Shader* cutout = _gpu->cutoutProgram();
    return _program->built() && (cutout == nullptr || cutout->built()) && _particles->built();
}

// Set through the Shader, so F5's rebuilt program is lit the same.
void SceneRenderer::setLight()
{
    for (Shader* scene : {_program.get(), _gpu->cutoutProgram()}) {
        if (scene != nullptr) {
            scene->setUniform("dirL.color", glm::vec3(1.0f, 1.0f, 1.0f));
            scene->setUniform("dirL.direction", glm::vec3(0.4319342f, -0.8638684f, -0.25916055f));
        }
    }
}

std::vector<Shader*> SceneRenderer::programs() const
{
    std::vector<Shader*> programs{_program.get(), &_gpu->cullProgram(), _particles->_computeShader.get(),
                                  _particles->_renderShader.get()};
    if (Shader* cutout = _gpu->cutoutProgram()) {
        programs.push_back(cutout);
    }
    return programs;
}

void SceneRenderer::pose(float time)
{
    // The call stands left of the ||, so it runs even when the flag is already set. The flag stays
    // set until upload, so a partial pose cannot hide a whole one that was not yet uploaded.
    _posedWhole = _pose.pose(time, _objectRecords, _boneMatrices) || _posedWhole;
}

void SceneRenderer::upload()
{
    glUseProgram(_program->_program);
    if (_posedWhole) {
        _gpu->upload(_objectRecords, _boneMatrices);
        _posedWhole = false;
    } else {
        _gpu->upload(_objectRecords, _boneMatrices, _pose.changed());
    }
}

void SceneRenderer::simulate(float time, float step, bool jumped, const EmitterPath& emitterAt)
{
    if (jumped) {
        // A rebuild needs the emitter's whole path, while a plain step needs just its place at
        // `time`.
        _particles->rebuild(StepGrid{time, JumpRebuildRate}, 0, emitterAt);
    } else {
        _particles->update(step, time, emitterAt(time));
    }
}

void SceneRenderer::simulateAt(const StepGrid& grid, std::int64_t k, const EmitterPath& emitterAt)
{
    _particles->moveTo(grid, k, emitterAt);
}

void SceneRenderer::draw(const View& view)
{
    // Clears before the scissor is set, because glClear obeys it and the covered rows would keep
    // their old picture.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (view.coveredRows > 0) {
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        // Capped at the viewport's height, as a negative scissor height is a GL error. With 1080
        // rows and 200 covered, drawing starts 200 rows up and is 880 high.
        const GLint covered = std::min(static_cast<GLint>(view.coveredRows), viewport[3]);
        glEnable(GL_SCISSOR_TEST);
        glScissor(viewport[0], viewport[1] + covered, viewport[2], viewport[3] - covered);
    }
    glUseProgram(_program->_program);
    _gpu->bind();
    for (Shader* scene : {_program.get(), _gpu->cutoutProgram()}) {
        if (scene != nullptr) {
            scene->setUniform("viewProjMatrix", view.viewProjection);
            scene->setUniform("camera_world", view.cameraPosition);
            scene->setUniform("feetPosition", view.feetPosition);
        }
    }
    if (_mesh) {
        _gpu->draw(*_mesh, view.viewProjection);
    }
    glUseProgram(0);
    _particles->draw(view.viewProjection);
    // Left on, the scissor would also cut the next frame's clear.
    glDisable(GL_SCISSOR_TEST);
}
