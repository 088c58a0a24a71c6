#include "engine/drawcommands.h"

#include "log/check.h"

#include <cstring>
#include <numeric>

namespace {

// Where each draw starts in the shared vertex or index buffer: the draws of `count` lie
// back to back, whatever order the range draws them in.
std::vector<std::uint32_t> drawOffsets(const std::vector<std::uint32_t>& count)
{
    std::vector<std::uint32_t> offsets(count.size());
    std::exclusive_scan(count.begin(), count.end(), offsets.begin(), 0u);
    return offsets;
}

bool isArrayType(GeometryType type)
{
    return type == GeometryType::Triangles || type == GeometryType::TriangleStrip || type == GeometryType::TriangleFan;
}

template <typename Record>
std::vector<std::byte> bytes(const std::vector<Record>& records)
{
    std::vector<std::byte> result(records.size() * sizeof(Record));
    if (!result.empty()) {
        std::memcpy(result.data(), records.data(), result.size());
    }
    return result;
}

} // namespace

DrawCommands buildCommands(const DrawCallInfo& dci)
{
    const DrawCall call(dci);
    const DrawCallType type = dci.drawCallType;
    if (type != DrawCallType::Indirect && type != DrawCallType::MultiIndirect
        && type != DrawCallType::MultiIndirectCount) {
        return {};
    }

    const std::vector<std::uint32_t> offsets = drawOffsets(dci.count);
    // A base vertex is read for every draw an indexed command is written for.
    const auto elementCommand = [&](std::uint32_t count, std::uint32_t j) {
        QM_CHECK(j < dci.baseVertex.size(), "DrawCallInfo: baseVertex needs an entry for every draw.");
        return DrawElementsIndirectCommand{count, 1, offsets[j], dci.baseVertex[j], 0};
    };

    DrawCommands result;
    if (isArrayType(dci.geometryType)) {
        std::vector<DrawArraysIndirectCommand> commands;
        for (std::size_t k = 0; k < call._range.size(); ++k) {
            commands.push_back({call._count[k], 1, offsets[call._range[k]], 0});
        }
        result.indirect = bytes(commands);
    } else if (type == DrawCallType::MultiIndirectCount) {
        // The GPU-side count draws a prefix of the commands, so they follow `count`, not the range.
        std::vector<DrawElementsIndirectCommand> commands;
        for (std::uint32_t i = 0; i < dci.count.size(); ++i) {
            commands.push_back(elementCommand(dci.count[i], i));
        }
        result.indirect = bytes(commands);
        result.parameter = bytes(std::vector<std::uint32_t>{static_cast<std::uint32_t>(dci.count.size())});
    } else {
        std::vector<DrawElementsIndirectCommand> commands;
        for (std::size_t k = 0; k < call._range.size(); ++k) {
            commands.push_back(elementCommand(call._count[k], call._range[k]));
        }
        result.indirect = bytes(commands);
    }
    return result;
}
