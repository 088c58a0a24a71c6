/*
 * Runs the GPU culling on a shared table of cases and compares the nodes it draws with the
 * expected lists. Each case builds a SceneCulling, hands it to GpuCulling, uploads object records
 * and bones, and culls. The counts are read back first, because they say how many commands
 * nodesAt() may read from the opaque and cutout ranges.
 */
#include "draw/gpuculling.h"
#include "draw/objectrecord.h"
#include "support/cullingcases.h"
#include "support/glcontext.h"
#include "support/workingdirectory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using GpuCullingTest = GLTest;

// Node lists as the GPU wrote them, each command checked to be its node's own.
std::vector<std::uint32_t> nodesAt(const BufferRange& range, std::uint32_t count)
{
    std::vector<DrawElementsIndirectCommand> written(count);
    // With a count of 0 nothing is read and the node list stays empty.
    if (count > 0) {
        glGetNamedBufferSubData(range.buffer, static_cast<GLintptr>(range.offset),
                                static_cast<GLsizeiptr>(count * sizeof(DrawElementsIndirectCommand)), written.data());
    }
    std::vector<std::uint32_t> nodes;
    for (const DrawElementsIndirectCommand& command : written) {
        // The base instance carries the node number, so it leads back to the command that node
        // started with.
        const DrawElementsIndirectCommand own = cullingcases::command(command.baseInstance);
        EXPECT_EQ(command.count, own.count);
        EXPECT_EQ(command.instanceCount, 1u);
        EXPECT_EQ(command.firstIndex, own.firstIndex);
        EXPECT_EQ(command.baseVertex, own.baseVertex);
        nodes.push_back(command.baseInstance);
    }
    return nodes;
}

// The CPU's culling passes the same table in tests/unit/sceneculling_test.cpp.
TEST_F(GpuCullingTest, DrawsWhatTheSharedTableOfCasesSays)
{
    // Holds for the whole loop, so each GpuCulling is built with the repository root as working
    // directory.
    const WorkingDirectory inRepository{repositoryRoot()};
    for (const CullingCase& c : cullingcases::all()) {
        const SceneCulling culling(c.motions, cullingcases::commands(c.motions.size()), c.cutout);
        GpuCulling gpu(culling);
        ASSERT_TRUE(gpu.built());
        const Buffer records(c.records, 0);
        // A buffer cannot have size 0, so a case without bones uploads one placeholder matrix; the
        // bone count passed to cull() is still 0.
        const std::vector<glm::mat4> bones = c.bones.empty() ? std::vector<glm::mat4>(1) : c.bones;
        const Buffer boneBuffer(bones, 0);
        gpu.cull(cullingcases::view(), c.cull, {records._id, 0, records._size}, {boneBuffer._id, 0, boneBuffer._size},
                 static_cast<std::uint32_t>(c.bones.size()));
        const DrawCounts counts = gpu.readCounts();
        // The comparison includes the order of the nodes, not just which ones were drawn.
        EXPECT_EQ(nodesAt(gpu.opaqueCommands(), counts.opaque), c.opaque) << c.name;
        EXPECT_EQ(nodesAt(gpu.cutoutCommands(), counts.cutout), c.cutoutDrawn) << c.name;
    }
}

} // namespace
