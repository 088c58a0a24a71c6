#pragma once

#include <GL/glew.h>

// The GL state of marks drawn for the author over the scene (the camera's path, the selection's
// box and handles): seen through whatever stands in front, and not cut off by the near and far
// planes; blended by alpha where asked. What was set before is put back when it goes, so the
// passes after it find their own state (the particles blend by the brighter colour).
class MarksState {
public:
    enum class Blending { AsItIs, Alpha };

    explicit MarksState(Blending blending);
    ~MarksState();
    MarksState(const MarksState&) = delete;
    MarksState& operator=(const MarksState&) = delete;

private:
    Blending _blending;
    GLboolean _depthTest;
    GLboolean _depthClamp;
    GLboolean _blend = GL_FALSE;
    GLint _equation = GL_FUNC_ADD;
    GLint _source = GL_ONE;
    GLint _destination = GL_ZERO;
};
