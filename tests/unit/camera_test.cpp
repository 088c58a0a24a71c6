/*
 * Compares ProjectionParams::toMatrix with GLM's right-handed matrices for a clip depth of -1 to
 * 1, once for each projection kind. Each test also sets a field of the other kind, which must not
 * affect the result.
 */
#include "scene/camera.h"
#include "scenetesting.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace {

TEST(ProjectionParams, PerspectiveIsTheRightHandedMatrix)
{
    ProjectionParams params;
    params.fovy = 0.9f;
    params.aspect = 16.0f / 9.0f;
    params.zNear = 0.1f;
    params.zFar = 250.0f;
    params.left = 5.0f; // orthographic fields do not count here
    params.perspective = true;
    EXPECT_TRUE(matricesNear(params.toMatrix(), glm::perspectiveRH_NO(0.9f, 16.0f / 9.0f, 0.1f, 250.0f), 1e-6f));
}

TEST(ProjectionParams, OrthographicIsTheRightHandedMatrix)
{
    ProjectionParams params;
    params.fovy = 1.0f; // perspective fields do not count here
    params.left = -3.0f;
    params.right = 5.0f;
    params.bottom = -1.0f;
    params.top = 2.0f;
    params.orthoNear = 0.5f;
    params.orthoFar = 40.0f;
    // `perspective` was not set above, so this also relies on its default choosing the
    // orthographic matrix.
    EXPECT_TRUE(matricesNear(params.toMatrix(), glm::orthoRH_NO(-3.0f, 5.0f, -1.0f, 2.0f, 0.5f, 40.0f), 1e-6f));
}

} // namespace
