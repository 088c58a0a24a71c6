#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

class Window;

// Describes a perspective or an orthographic projection; `perspective` says which
// of the two field groups counts.
struct ProjectionParams {
    float fovy = 0.0f;
    float aspect = 0.0f;
    float zNear = 0.0f;
    float zFar = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float top = 0.0f;
    float orthoNear = 0.0f;
    float orthoFar = 0.0f;
    bool perspective = false;

    // Right-handed, depth mapped to [−1, 1].
    glm::mat4 toMatrix() const;
};

// The matrices and eye the scene is rendered with.
class Camera {
public:
    explicit Camera(const ProjectionParams& params);
    virtual ~Camera() = default;
    // Registered handlers point back at the camera, so it stays where it is.
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    virtual void update(Window& window, float dt) = 0;
    virtual void registerInput(Window& window) = 0;
    virtual void unregisterInput(Window& window) = 0;

    // Looks from `_position` along `_direction`, with the world's y axis up.
    void updateView();

    glm::mat4 _view{1.0f};
    glm::mat4 _projection;
    glm::vec3 _position{0.0f};
    glm::vec3 _direction{0.0f};
    ProjectionParams _projectionParams;
    std::vector<std::uint32_t> _mouseHandlerIds;
};
