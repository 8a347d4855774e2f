// Merging part collections by light volume.
#include "engine/gfx/drawlist/part_collection.h"

#include <algorithm>

#include "engine/gfx/device/device_types.h"
#include "engine/gfx/device/display_list_commands.h"
#include "engine/gfx/device/graphics_device.h"

namespace wexo::impl_qhgl {

bool PartCollectionParametersEqual(const SPartCollectionParameters& a, const SPartCollectionParameters& b) {
    for (int i = 0; i < 4; ++i) {
        if (!(a.range[i] == b.range[i])) {
            return false;
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (!(a.vector[i] == b.vector[i])) {
            return false;
        }
    }
    return ((a.word ^ b.word) & 3u) == 0;
}

namespace {

template <class Overlaps>
bool Merge(const IPartCollection& source, IPartCollection& target, Overlaps overlaps) {
    if (&source == &target) {
        return false;
    }
    if (target.GetCount() != 0) {
        if (!PartCollectionParametersEqual(target.Parameters(), source.Parameters())) {
            return false;
        }
    } else {
        target.CopyHeaderFrom(source);
    }
    bool result = true;
    const std::uint32_t count = source.GetCount();
    for (std::uint32_t i = 0; i < count && result; ++i) {
        const SPartCollectionEntry& entry = source.GetEntry(i);
        // An entry without a part has no box to test.
        if (entry.part != nullptr && overlaps(*static_cast<const S_QUERY_BOX*>(entry.part))) {
            result = target.Append(entry);
        }
    }
    return result;
}

} // namespace

bool MergePartsInSphere(const IPartCollection& source, IPartCollection& target,
                        const S_LIGHT_SPHERE& sphere) {
    return Merge(source, target, [&](const S_QUERY_BOX& box) { return SphereOverlapsBox(sphere, box); });
}

bool MergePartsInExtendedSphere(const IPartCollection& source, IPartCollection& target, const float* query) {
    return Merge(source, target,
                 [&](const S_QUERY_BOX& box) { return ExtendedSphereOverlapsBox(query, box); });
}

namespace {

void BindPartConstants(qhgl::CGraphicsDevice* device, qhgl::CConstantBuffer* first,
                       qhgl::CConstantBuffer* second) {
    for (const qhgl::u32 stage : {qhgl::E_STAGE_PIXEL, qhgl::E_STAGE_DOMAIN}) {
        device->SetConstantBuffer(stage, 1, first);
        device->SetConstantBuffer(stage, 2, second);
    }
}

} // namespace

void DrawPartCollection(const SPartDrawer& drawer, qhgl::CGraphicsDevice* device,
                        const IPartCollection& collection, IPartCollectionShader* shader,
                        void* passArgument) {
    const std::uint32_t count = collection.GetCount();
    if (count == 0 || shader == nullptr || device == nullptr || !shader->Begin()) {
        return;
    }
    const std::uint32_t flags = drawer.parameters != nullptr ? drawer.parameters[0] : 0u;
    const std::uint32_t passCount = shader->GetPassCount();
    for (std::uint32_t pass = 0; pass < passCount; ++pass) {
        if (!shader->SetPass(pass)) {
            return;
        }
        shader->BeginPass(device, passArgument, pass);
        shader->SetParameters(drawer.parameters, collection.GetTransformBlock());
        if ((flags & SPartDrawer::kExtraInput) != 0) {
            shader->SetExtraInput(drawer.extraInput);
        }
        shader->SetInputs(drawer.inputs);
        const float range[2] = {std::max(drawer.depthRange[0], 0.000011920929f),
                                std::max(drawer.depthRange[1], 0.000011920929f)};
        float mapping[4];
        collection.ComputeDepthMapping(range, mapping);

        for (std::uint32_t i = 0; i < count; ++i) {
            const SPartCollectionEntry& entry = collection.GetEntry(i);
            const auto* part = static_cast<const SDrawablePart*>(entry.part);
            if (part == nullptr) {
                continue;
            }
            // The constant index comes with the part: one past the drawer's records hands the shader none
            // rather than a record beyond the array.
            const std::uint8_t* constants =
                drawer.partConstants != nullptr && part->constantIndex < drawer.partConstantCount
                    ? drawer.partConstants +
                          std::uint64_t(part->constantIndex) * SPartDrawer::kPartConstantsSize
                    : nullptr;
            float levels[4];
            collection.ComputeLevelValues(i, part->level, 0.5f, levels);
            shader->SetPartLevels(levels, mapping);
            shader->SetPartConstants(constants);
            shader->SetPart(*part, entry.valueA, entry.valueB);

            qhgl::u32 words[3];
            if (device->m_vertexDeclaration != drawer.layout) {
                qhgl::WritePointer(words, drawer.layout);
                device->WriteCommand(qhgl::dl::SetVertexDeclaration, 0, words, 2);
                device->m_vertexDeclaration = drawer.layout;
            }
            const qhgl::u32 offset = part->vertexOffset + drawer.vertexOffsetBase;
            words[0] = offset;
            qhgl::WritePointer(words + 1, drawer.vertexBuffer);
            device->WriteCommand(qhgl::dl::SetVertexBuffer, (drawer.vertexStride & 0xFF) << 8, words, 3);
            device->m_streamBuffer[0] = drawer.vertexBuffer;
            device->m_streamStride[0] = static_cast<qhgl::s32>(drawer.vertexStride);
            device->m_streamOffset[0] = offset;
            if (device->m_boundIndexBuffer != drawer.indexBuffer) {
                qhgl::WritePointer(words, drawer.indexBuffer);
                device->WriteCommand(qhgl::dl::SetIndexBuffer, 0, words, 2);
                device->m_boundIndexBuffer = drawer.indexBuffer;
            }
            BindPartConstants(device, part->constants[0], part->constants[1]);
            shader->ApplyPendingState();
            const qhgl::u32 draw[2] = {part->startIndex + drawer.indexBase, part->indexCount};
            device->WriteCommand(qhgl::dl::DrawIndexed, shader->GetTopology(), draw, 2);
            device->CountHeavyCommand();
        }
        shader->EndPass();
    }
    shader->FinishPasses();
    shader->End();
    const std::uint64_t none[4] = {};
    shader->SetInputs(none);
    BindPartConstants(device, nullptr, nullptr);
}

} // namespace wexo::impl_qhgl
