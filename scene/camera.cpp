/*
 * Computes the projection once at construction, while the view follows `_position` and
 * `_direction` only when updateView is called.
 */
#include "scene/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

glm::mat4 ProjectionParams::toMatrix() const
{
    glm::mat4 m(0.0f); // m[column][row]
    if (perspective) {
        const float t = std::tan(fovy * 0.5f);
        m[0][0] = 1.0f / (t * aspect);
        m[1][1] = 1.0f / t;
        // With zNear 1 and zFar 3 this is −2 and m[3][2] is −3: z = −1 lands on −1, z = −3 on 3 /
        // 3 = 1.
        m[2][2] = -(zFar + zNear) / (zFar - zNear);
        m[2][3] = -1.0f;
        m[3][2] = -2.0f * zFar * zNear / (zFar - zNear);
        return m;
    }
    m[0][0] = 2.0f / (right - left);
    m[1][1] = 2.0f / (top - bottom);
    m[2][2] = -2.0f / (orthoFar - orthoNear);
    m[3][0] = -(right + left) / (right - left);
    m[3][1] = -(top + bottom) / (top - bottom);
    m[3][2] = -(orthoFar + orthoNear) / (orthoFar - orthoNear);
    m[3][3] = 1.0f;
    return m;
}

Camera::Camera(const ProjectionParams& params) : _projection(params.toMatrix()), _projectionParams(params) {}

void Camera::updateView()
{
    // `_direction` must be neither zero nor parallel to y, or the view has no sideways axis.
    _view = glm::lookAtRH(_position, _position + _direction, glm::vec3(0.0f, 1.0f, 0.0f));
}
