/*
 * Changes GL state on construction and puts it back on destruction, so the marks must be drawn
 * within the object's lifetime, with the same context current at both ends.
 */
#include "draw/marksstate.h"

MarksState::MarksState(Blending blending)
    : _blending(blending), _depthTest(glIsEnabled(GL_DEPTH_TEST)), _depthClamp(glIsEnabled(GL_DEPTH_CLAMP))
{
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_DEPTH_CLAMP);
    if (_blending == Blending::AsItIs) {
        return;
    }
    // Read before the calls below overwrite it; with AsItIs neither end touches blending.
    _blend = glIsEnabled(GL_BLEND);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &_equation);
    glGetIntegerv(GL_BLEND_SRC_RGB, &_source);
    glGetIntegerv(GL_BLEND_DST_RGB, &_destination);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

MarksState::~MarksState()
{
    // The constructor turned this test off and clamping on, so each needs undoing in one case.
    if (_depthTest == GL_TRUE) {
        glEnable(GL_DEPTH_TEST);
    }
    if (_depthClamp == GL_FALSE) {
        glDisable(GL_DEPTH_CLAMP);
    }
    if (_blending == Blending::AsItIs) {
        return;
    }
    glBlendEquation(static_cast<GLenum>(_equation));
    glBlendFunc(static_cast<GLenum>(_source), static_cast<GLenum>(_destination));
    if (_blend == GL_FALSE) {
        glDisable(GL_BLEND);
    }
}
