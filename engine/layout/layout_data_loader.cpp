// Layout data loader: interprets the records of a screen-layout file and builds the layout, checking
// every item reference and index before it is used.
#include "engine/layout/layout_data_loader.h"
#include "engine/layout/text_box_pane.h"

#include <cstring>
#include <memory>
#include <string>

#include "engine/core/debug_log.h"
#include "engine/core/math/matrix.h"
#include "engine/layout/layout_manager.h"
#include "engine/layout/pane_kinds.h"
#include "engine/layout/picture_pane.h"
#include "engine/layout/screen_layout_records.h"

namespace qhgl::scl {

namespace {

using Refusal = ELayoutFileRefusal;

// Releases a pane reference when the build stops early.
struct SPaneReleaser {
    void operator()(CPane* pane) const {
        if (pane) {
            pane->Release();
        }
    }
};
using PanePtr = std::unique_ptr<CPane, SPaneReleaser>;

struct SLayoutReleaser {
    void operator()(CLayout* layout) const {
        if (layout) {
            layout->Release();
        }
    }
};

struct SPaneBuild {
    PanePtr pane;
    s16 parent = -1;
    std::u16string text;
    bool hasText = false;
};

class CBuilder {
public:
    CBuilder(const SScreenLayoutFile& file) : m_file(file), m_header(file.header) {}

    CLayout* Build(Refusal* reason) {
        m_layout.reset(new CLayout());
        m_layout->AddReference();
        const Refusal result = BuildAll();
        if (reason) {
            *reason = result;
        }
        return result == Refusal::kNone ? m_layout.release() : nullptr;
    }

private:
    // A string item: required and non-empty; the stored bytes may end in a NUL.
    Refusal TakeString(const SScreenLayoutSection& section, u32 key, u16 index, std::string* out) {
        const std::vector<u8>* item = section.FindItem(key, index);
        if (!item || item->empty()) {
            return Refusal::kMissingItem;
        }
        out->assign(reinterpret_cast<const char*>(item->data()), item->size());
        const size_t nul = out->find('\0');
        if (nul != std::string::npos) {
            out->resize(nul);
        }
        return out->empty() ? Refusal::kMissingItem : Refusal::kNone;
    }

    // A list of 16-bit indices, each below limit; required and non-empty.
    Refusal TakeIndexList(const SScreenLayoutSection& section, u32 key, u16 index, u32 limit,
                          std::vector<u16>* out) {
        const std::vector<u8>* item = section.FindItem(key, index);
        if (!item || item->empty()) {
            return Refusal::kMissingItem;
        }
        if (item->size() % 2 != 0) {
            return Refusal::kItemTooLong;
        }
        out->resize(item->size() / 2);
        std::memcpy(out->data(), item->data(), item->size());
        for (u16 value : *out) {
            if (value >= limit) {
                return Refusal::kBadIndex;
            }
        }
        return Refusal::kNone;
    }

    Refusal BuildAll() {
        Refusal r = ReadTextures();
        if (r == Refusal::kNone) {
            r = ReadPanes();
        }
        if (r == Refusal::kNone) {
            r = ReadGroups();
        }
        if (r == Refusal::kNone) {
            r = ReadAnimations();
        }
        if (r == Refusal::kNone) {
            r = ReadSettings();
        }
        if (r == Refusal::kNone) {
            r = ReadEvents();
        }
        if (r == Refusal::kNone) {
            r = Finish();
        }
        if (r == Refusal::kNone) {
            r = ReadCurves();
        }
        if (r == Refusal::kNone) {
            r = ReadCurveBindings();
        }
        if (r == Refusal::kNone) {
            r = ReadControllers();
        }
        if (r == Refusal::kNone) {
            // Every pane takes its bound curves' values at frame 0.
            for (u32 i = 0; i < m_layout->GetPaneCount(); ++i) {
                m_layout->GetPane(i)->ApplyAnimation(0.0f, kApplyAll);
            }
            m_layout->UpdatePanes(nullptr);
        }
        return r;
    }

    Refusal ReadTextures() {
        const SScreenLayoutSection* section = m_file.FindSection(E_SCL_SECTION_TEXTURE);
        if (!section) {
            return Refusal::kSectionNotFound;
        }
        for (u32 i = 0; i < section->recordCount; ++i) {
            S_SCL_TEXTURE_RECORD record;
            if (!section->ReadRecord(i, &record, sizeof(record))) {
                return Refusal::kRecordTooLarge;
            }
            std::string name;
            if (const Refusal r = TakeString(*section, E_SCL_BLOCK_TEXTURE_NAME, record.nameItem, &name);
                r != Refusal::kNone) {
                return r;
            }
            const size_t dot = name.rfind('.');
            if (dot != std::string::npos) {
                name.resize(dot);
            }
            m_layout->AddTextureEntry(name.c_str(), record.flags & 1u);
        }
        return Refusal::kNone;
    }

    Refusal ReadTextureSlots(const SScreenLayoutSection& section, const S_SCL_TEXTURE_MAP_REF& ref, s32 kind,
                             SPaneMaterial* material) {
        if (ref.slotCount <= 0 || ref.slotTableItem == kScreenLayoutNoItem) {
            return Refusal::kNone;
        }
        // The slot table holds at most three slots; a larger count is refused rather than cut.
        if (static_cast<u32>(ref.slotCount) > kSclMaxTextureSlots) {
            return Refusal::kBadIndex;
        }
        const std::vector<u8>* table = section.FindItem(E_SCL_BLOCK_TEXTURE_SLOTS, ref.slotTableItem);
        if (!table || table->size() < ref.slotCount * sizeof(S_SCL_TEXTURE_SLOT)) {
            return Refusal::kMissingItem;
        }
        if (table->size() > kSclMaxTextureSlots * sizeof(S_SCL_TEXTURE_SLOT)) {
            return Refusal::kItemTooLong;
        }
        const u32 textureCount = m_layout->GetTextureCount();
        for (s32 j = 0; j < ref.slotCount; ++j) {
            S_SCL_TEXTURE_SLOT slot;
            std::memcpy(&slot, table->data() + j * sizeof(slot), sizeof(slot));
            if (slot.textureIndex >= textureCount) {
                return Refusal::kBadIndex;
            }
            SPaneTexture texture;
            texture.textureIndex = slot.textureIndex;
            texture.wrap0 = slot.wrap0;
            texture.wrap1 = slot.wrap1;
            texture.byte2 = slot.byte2;
            const std::vector<u8>* coords = section.FindItem(E_SCL_BLOCK_TEXTURE_COORDS, slot.coordsItem);
            if (!coords || coords->empty()) {
                return Refusal::kMissingItem;
            }
            if (coords->size() > sizeof(texture.coords)) {
                return Refusal::kItemTooLong;
            }
            // Grid and free shapes keep their default coordinates; the others take the slot's.
            if (kind == E_PANE_KIND_PICTURE || kind == E_PANE_KIND_WINDOW ||
                kind == E_PANE_KIND_EFFECT_PICTURE) {
                float values[8] = {};
                std::memcpy(values, coords->data(), coords->size());
                for (u32 corner = 0; corner < 4; ++corner) {
                    texture.coords[corner] = S_VECTOR2{values[2 * corner], values[2 * corner + 1]};
                }
            }
            if (slot.patternItem != kScreenLayoutNoItem) {
                if (const Refusal r = TakeIndexList(section, E_SCL_BLOCK_TEXTURE_PATTERN, slot.patternItem,
                                                    textureCount, &texture.patterns);
                    r != Refusal::kNone) {
                    return r;
                }
            }
            material->textures.push_back(std::move(texture));
        }
        return Refusal::kNone;
    }

    static void ApplyColorBlock(CPane* pane, SPaneMaterial* material, const S_SCL_COLOR_BLOCK& block) {
        material->color.color = block.color;
        material->color.byte4 = block.byte4;
        material->color.byte5 = block.byte5;
        // Truncation of alpha x 255; values outside 0 to 1 are clamped first so the conversion is defined.
        const float alpha = block.alpha >= 0.0f ? (block.alpha <= 1.0f ? block.alpha : 1.0f) : 0.0f;
        material->color.alpha = static_cast<u8>(alpha * 255.0f);
        pane->SetFlags(kPaneFlagAlphaToChildren, (block.flags & 1u) != 0);
        pane->SetFlags(kPaneFlagDefaultStateOff, (block.flags & 2u) != 0);
    }

    static void ApplyCommon(CPane* pane, const S_SCL_PANE_RECORD& common) {
        pane->SetId(static_cast<s16>(common.id));
        pane->SetOrigin(common.basePosition);
        pane->SetAnchor(common.afterBasePosition);
        pane->SetFlags(kPaneFlagWorldValid, false);
        pane->SetSize(common.width, common.height);
        pane->SetTranslation(common.translation[0], common.translation[1], common.translation[2]);
        S_MATRIX rotation;
        const S_QUATERNION q{common.rotation[0], common.rotation[1], common.rotation[2], common.rotation[3]};
        MatrixFromQuaternion(&rotation, &q);
        S_VECTOR4 angles{};
        MatrixToEulerAngles(&angles, &rotation);
        pane->SetRotation(angles.x * kRadiansToDegrees, angles.y * kRadiansToDegrees,
                          angles.z * kRadiansToDegrees);
        pane->SetScale(common.scale[0], common.scale[1]);
        pane->SetVisible((common.flags & 1u) != 0);
    }

    Refusal ReadPanes() {
        const SScreenLayoutSection* section = m_file.FindSection(E_SCL_SECTION_PANE);
        if (!section) {
            return Refusal::kSectionNotFound;
        }
        m_panes.resize(section->recordCount);
        size_t offset = 0;
        const std::vector<u8>& table = section->recordTable;
        for (u32 i = 0; i < section->recordCount; ++i) {
            if (table.size() - offset < sizeof(S_SCL_PANE_RECORD)) {
                return Refusal::kPaneRecordOverrun;
            }
            const s8 kind = static_cast<s8>(table[offset + offsetof(S_SCL_PANE_RECORD, kind)]);
            const u32 recordSize = GetPaneRecordSize(kind);
            if (recordSize == 0) {
                return Refusal::kBadPaneKind;
            }
            if (table.size() - offset < recordSize) {
                return Refusal::kPaneRecordOverrun;
            }
            // Room for the largest kind record; the tail past this kind's size stays zero.
            alignas(8) u8 bytes[sizeof(S_SCL_WINDOW_PANE_RECORD)] = {};
            std::memcpy(bytes, table.data() + offset, recordSize);
            offset += recordSize;
            const Refusal r = ReadPane(*section, kind, bytes, &m_panes[i]);
            if (r != Refusal::kNone) {
                return r;
            }
        }
        return Refusal::kNone;
    }

    Refusal ReadPane(const SScreenLayoutSection& section, s8 kind, const u8* bytes, SPaneBuild* build) {
        S_SCL_PANE_RECORD common;
        std::memcpy(&common, bytes, sizeof(common));
        build->parent = common.parent;
        if (common.parent >= 0 && static_cast<u32>(common.parent) >= m_header.paneCount) {
            return Refusal::kBadIndex;
        }
        std::string name;
        std::string userName;
        if (const Refusal r = TakeString(section, E_SCL_BLOCK_PANE_NAME, common.nameItem, &name);
            r != Refusal::kNone) {
            return r;
        }
        // Files of "0052" have no user names; the field is not read there.
        const bool hasUserName =
            m_header.version >= kScreenLayoutVersionUserNames && common.userNameItem != kScreenLayoutNoItem;
        if (hasUserName) {
            if (const Refusal r =
                    TakeString(section, E_SCL_BLOCK_PANE_USER_NAME, common.userNameItem, &userName);
                r != Refusal::kNone) {
                return r;
            }
        }

        SPaneCreateParameters params;
        params.width = common.width;
        params.height = common.height;
        S_SCL_TEXT_BOX_PANE_RECORD textBox;
        S_SCL_POLYGON_PANE_RECORD shape;
        if (kind == E_PANE_KIND_TEXT_BOX) {
            std::memcpy(&textBox, bytes, sizeof(textBox));
            params.option0 = (textBox.text.flags & 1u) != 0;
            params.option1 = (textBox.text.flags & 2u) != 0;
            if (textBox.text.textItem != kScreenLayoutNoItem) {
                const std::vector<u8>* text = section.FindItem(E_SCL_BLOCK_TEXT, textBox.text.textItem);
                if (!text || text->empty()) {
                    return Refusal::kMissingItem;
                }
                if (text->size() % 2 != 0) {
                    return Refusal::kBadText;
                }
                build->text.resize(text->size() / 2);
                std::memcpy(build->text.data(), text->data(), text->size());
                build->hasText = true;
            }
        }
        if (kind == E_PANE_KIND_POLYGON) {
            std::memcpy(&shape, bytes, sizeof(shape));
            const Refusal r = ReadShapeMesh(section, shape, &params);
            if (r != Refusal::kNone) {
                return r;
            }
        }

        CPane* created =
            CPaneFactory::CreatePane(kind, name.c_str(), hasUserName ? userName.c_str() : nullptr, params);
        if (!created) {
            return Refusal::kCreateFailed;
        }
        build->pane.reset(created);
        ApplyCommon(created, common);
        return ApplyKindData(section, kind, bytes, created);
    }

    Refusal ReadShapeMesh(const SScreenLayoutSection& section, const S_SCL_POLYGON_PANE_RECORD& shape,
                          SPaneCreateParameters* params) {
        const std::vector<u8>* vertices = section.FindItem(E_SCL_BLOCK_SHAPE_VERTICES, shape.verticesItem);
        const std::vector<u8>* indices = section.FindItem(E_SCL_BLOCK_SHAPE_INDICES, shape.indicesItem);
        if (!vertices || !indices) {
            return Refusal::kMissingItem;
        }
        // Counts are sized from the items present, never allocated from the record alone: an item may be
        // shorter than its count asks (the rest reads as zero) only up to the bytes the file holds.
        const u64 vertexBytes = static_cast<u64>(shape.vertexCount) * kSclShapeVertexSize;
        const u64 indexBytes = static_cast<u64>(shape.indexCount) * 4;
        if (vertices->size() > vertexBytes || indices->size() > indexBytes) {
            return Refusal::kItemTooLong;
        }
        if (vertexBytes > vertices->size() + m_fileBytesBound ||
            indexBytes > indices->size() + m_fileBytesBound) {
            return Refusal::kBadIndex;
        }
        params->vertices.assign(static_cast<size_t>(vertexBytes), 0);
        // An empty item's data() may be null, which memcpy may not be given even for no bytes.
        if (!vertices->empty()) {
            std::memcpy(params->vertices.data(), vertices->data(), vertices->size());
        }
        params->indices.assign(static_cast<size_t>(shape.indexCount), 0);
        if (!indices->empty()) {
            std::memcpy(params->indices.data(), indices->data(), indices->size());
        }
        for (u32 index : params->indices) {
            if (index >= shape.vertexCount) {
                return Refusal::kBadIndex;
            }
        }
        return Refusal::kNone;
    }

    Refusal ApplyKindData(const SScreenLayoutSection& section, s8 kind, const u8* bytes, CPane* pane) {
        switch (kind) {
        case E_PANE_KIND_NULL: {
            S_SCL_NULL_PANE_RECORD record;
            std::memcpy(&record, bytes, sizeof(record));
            auto* p = static_cast<CMaterialPane*>(pane);
            ApplyColorBlock(pane, p->GetMaterial(0), record.color);
            return Refusal::kNone;
        }
        case E_PANE_KIND_PICTURE:
        case E_PANE_KIND_EFFECT_PICTURE: {
            S_SCL_EFFECT_PICTURE_PANE_RECORD record;
            std::memcpy(&record, bytes,
                        kind == E_PANE_KIND_PICTURE ? sizeof(S_SCL_PICTURE_PANE_RECORD) : sizeof(record));
            auto* p = static_cast<CMaterialPane*>(pane);
            for (u32 corner = 0; corner < 4; ++corner) {
                p->SetVertexColor(corner, record.picture.cornerColors[corner]);
            }
            SPaneMaterial* material = p->GetMaterial(0);
            ApplyColorBlock(pane, material, record.picture.color);
            if (const Refusal r = ReadTextureSlots(section, record.picture.textures, kind, material);
                r != Refusal::kNone) {
                return r;
            }
            std::memcpy(&material->tint, record.picture.tint, sizeof(material->tint));
            if (kind == E_PANE_KIND_PICTURE) {
                material->scalePair =
                    S_VECTOR2{record.picture.textures.scale[0], record.picture.textures.scale[1]};
            } else {
                auto* effect = static_cast<CEffectPicturePane*>(pane);
                // The file's four words: the three effect constants, then the strength.
                SEffectParameters* parameters = effect->GetEffectParameters();
                std::memcpy(parameters->constants, record.effectValues, sizeof(parameters->constants));
                std::memcpy(&parameters->strength, &record.effectValues[3], sizeof(parameters->strength));
            }
            return Refusal::kNone;
        }
        case E_PANE_KIND_TEXT_BOX: {
            S_SCL_TEXT_BOX_PANE_RECORD record;
            std::memcpy(&record, bytes, sizeof(record));
            auto* p = static_cast<CTextBoxPane*>(pane);
            SPaneMaterial* material = p->GetMaterial(0);
            ApplyColorBlock(pane, material, record.color);
            std::memcpy(&material->tint, record.tint, sizeof(material->tint));
            SPaneTexture texture;
            material->textures.assign(1, texture);
            for (u32 corner = 0; corner < 4; ++corner) {
                p->SetVertexColor(corner, 0xFFFFFFFFu);
            }
            const u8* style = reinterpret_cast<const u8*>(&record.text);
            p->m_styleRecord.assign(style, style + sizeof(record.text));
            return Refusal::kNone;
        }
        case E_PANE_KIND_WINDOW: {
            S_SCL_WINDOW_PANE_RECORD record;
            std::memcpy(&record, bytes, sizeof(record));
            auto* p = static_cast<CWindowPane*>(pane);
            for (u32 corner = 0; corner < 4; ++corner) {
                p->SetVertexColor(corner, record.cornerColors[corner]);
            }
            ApplyColorBlock(pane, p->GetMaterial(0), record.bodyColor);
            for (u32 m = 1; m < 10; ++m) {
                SPaneMaterial* material = p->GetMaterial(m);
                ApplyColorBlock(pane, material, record.frameColors[m - 1]);
                if (const Refusal r = ReadTextureSlots(section, record.frameTextures[m - 1], kind, material);
                    r != Refusal::kNone) {
                    return r;
                }
                material->scalePair =
                    S_VECTOR2{record.frameTextures[m - 1].scale[0], record.frameTextures[m - 1].scale[1]};
                std::memcpy(&material->tint, record.frameTints[m - 1].tint, sizeof(material->tint));
            }
            for (u32 f = 0; f < 4; ++f) {
                p->m_frame[f] = static_cast<s32>(record.frame[f]);
            }
            p->m_frame[4] = record.frameField4;
            return Refusal::kNone;
        }
        case E_PANE_KIND_ATTACH:
            return Refusal::kNone;
        case E_PANE_KIND_BLUR: {
            S_SCL_BLUR_PANE_RECORD record;
            std::memcpy(&record, bytes, sizeof(record));
            auto* p = static_cast<CBlurPane*>(pane);
            p->m_effect[0] = record.effectField0;
            if (m_header.version >= kScreenLayoutVersionWritten) {
                p->m_effect[1] = record.effectField1;
                p->m_effectByte = record.effectByte8;
            }
            if (m_header.version >= kScreenLayoutVersionEffectColor) {
                ApplyColorBlock(pane, p->GetMaterial(0), record.color);
            } else {
                // Older effect panes have no colour block and take a fixed colour record.
                *p->GetColorRecord(0) = S_PANE_COLOR_RECORD{0x1100u, 7, 0, 255, 0};
                pane->SetFlags(kPaneFlagAlphaToChildren | kPaneFlagDefaultStateOff, false);
            }
            return Refusal::kNone;
        }
        case E_PANE_KIND_CYLINDER: {
            S_SCL_CYLINDER_PANE_RECORD record;
            std::memcpy(&record, bytes, sizeof(record));
            auto* p = static_cast<CCylinderPane*>(pane);
            SPaneMaterial* material = p->GetMaterial(0);
            ApplyColorBlock(pane, material, record.color);
            p->m_subdivisions[0] = record.subdivisions[0];
            p->m_subdivisions[1] = record.subdivisions[1];
            return ReadTextureSlots(section, record.textures, kind, material);
        }
        case E_PANE_KIND_POLYGON: {
            S_SCL_POLYGON_PANE_RECORD record;
            std::memcpy(&record, bytes, sizeof(record));
            auto* p = static_cast<CMaterialPane*>(pane);
            SPaneMaterial* material = p->GetMaterial(0);
            ApplyColorBlock(pane, material, record.color);
            std::memcpy(&material->tint, record.tint, sizeof(material->tint));
            return ReadTextureSlots(section, record.textures, kind, material);
        }
        case E_PANE_KIND_FXAA:
        case E_PANE_KIND_RADIAL_BLUR:
        case E_PANE_KIND_DEPTH_OF_FIELD: {
            S_SCL_SCREEN_EFFECT_PANE_RECORD record;
            std::memcpy(&record, bytes, sizeof(record));
            auto* p = static_cast<CScreenEffectPane*>(pane);
            if (kind == E_PANE_KIND_FXAA) {
                std::memcpy(p->m_parameters, record.values, 4 * sizeof(u32));
            } else if (kind == E_PANE_KIND_RADIAL_BLUR) {
                std::memcpy(p->m_parameters, record.values, 2 * sizeof(u32));
            } else {
                p->m_parameters[8] = record.values[0];
                p->m_parameters[9] = record.values[1];
                p->m_parameters[10] = record.values[2];
                p->m_parameters[11] = record.values[4];
                p->m_parameters[12] = record.values[3];
            }
            return Refusal::kNone;
        }
        default:
            return Refusal::kBadPaneKind;
        }
    }

    Refusal ReadGroups() {
        const SScreenLayoutSection* section = m_file.FindSection(E_SCL_SECTION_GROUP);
        if (!section) {
            return Refusal::kSectionNotFound;
        }
        for (u32 i = 0; i < section->recordCount; ++i) {
            S_SCL_GROUP_RECORD record;
            if (!section->ReadRecord(i, &record, sizeof(record))) {
                return Refusal::kRecordTooLarge;
            }
            SGroupBuild group;
            if (const Refusal r = TakeString(*section, E_SCL_BLOCK_GROUP_NAME, record.nameItem, &group.name);
                r != Refusal::kNone) {
                return r;
            }
            if (const Refusal r = TakeIndexList(*section, E_SCL_BLOCK_GROUP_MEMBERS, record.membersItem,
                                                static_cast<u32>(m_panes.size()), &group.members);
                r != Refusal::kNone) {
                return r;
            }
            m_groups.push_back(std::move(group));
        }
        return Refusal::kNone;
    }

    static u32 MapAnimationFlags(u32 f, u32* first) {
        auto bit = [f](u32 n) { return (f >> n) & 1u; };
        u32 flags = 0x2;
        flags |= bit(0);
        flags |= bit(3) << 2;
        flags |= bit(2) << 3;
        flags |= ((f & 0xF0u) != 0 ? 1u : 0u) << 4;
        flags |= ((f & 0x700u) != 0 ? 1u : 0u) << 5;
        flags |= bit(1) << 6;
        flags |= bit(13) << 7;
        flags |= bit(11) << 8;
        flags |= bit(12) << 9;
        flags |= bit(14) << 10;
        *first = (f >> 4) & 0x7Fu;
        return flags;
    }

    Refusal ReadAnimations() {
        const SScreenLayoutSection* section = m_file.FindSection(E_SCL_SECTION_ANIMATION);
        if (!section) {
            return Refusal::kSectionNotFound;
        }
        for (u32 i = 0; i < section->recordCount; ++i) {
            S_SCL_ANIMATION_RECORD record;
            if (!section->ReadRecord(i, &record, sizeof(record))) {
                return Refusal::kRecordTooLarge;
            }
            CAnimationData animation;
            if (const Refusal r =
                    TakeString(*section, E_SCL_BLOCK_ANIMATION_NAME, record.nameItem, &animation.name);
                r != Refusal::kNone) {
                return r;
            }
            if (record.groupsItem != kScreenLayoutNoItem) {
                if (const Refusal r = TakeIndexList(*section, E_SCL_BLOCK_ANIMATION_GROUPS, record.groupsItem,
                                                    static_cast<u32>(m_groups.size()), &animation.groups);
                    r != Refusal::kNone) {
                    return r;
                }
            }
            animation.startFrame = record.startFrame;
            animation.endFrame = record.endFrame;
            animation.limit[0] = record.limit[0] < 0 ? 0 : record.limit[0];
            animation.limit[1] = record.limit[1] < 0 ? 0 : record.limit[1];
            animation.value = record.value;
            animation.flags = MapAnimationFlags(record.flags & 0x7FFFu, &animation.firstFlags);
            m_animations.push_back(std::move(animation));
        }
        return Refusal::kNone;
    }

    Refusal ReadSettings() {
        const SScreenLayoutSection* section = m_file.FindSection(E_SCL_SECTION_SETTINGS);
        if (!section) {
            return Refusal::kSectionNotFound;
        }
        S_SCL_LAYOUT_SETTINGS record;
        if (!section->ReadRecord(0, &record, sizeof(record))) {
            return Refusal::kRecordTooLarge;
        }
        SLayoutSettings& s = m_layout->Settings();
        s.valueA = record.valueA;
        s.vectorB = S_VECTOR4{record.vectorB[0], record.vectorB[1], record.vectorB[2], 1.0f};
        s.vectorC = S_VECTOR4{record.vectorC[0], record.vectorC[1], record.vectorC[2], 1.0f};
        s.vectorD = S_VECTOR4{record.vectorD[0], record.vectorD[1], record.vectorD[2], record.vectorD[3]};
        s.valueE = record.valueE;
        s.valueF = record.valueF;
        s.flags = (record.flags >> 1) & 1u;
        s.settingsByte = static_cast<u8>((record.flags >> 2) & 1u);
        s.baseSize[0] = s.currentSize[0] = record.size[0];
        s.baseSize[1] = s.currentSize[1] = record.size[1];
        m_layout->SetPaneFlagMode((record.flags & 1u) != 0 ? 0 : 1);
        return Refusal::kNone;
    }

    Refusal ReadEvents() {
        if (m_header.animationEventCount == 0) {
            return Refusal::kNone;
        }
        const SScreenLayoutSection* section = m_file.FindSection(E_SCL_SECTION_ANIMATION_EVENT);
        if (!section) {
            return Refusal::kSectionNotFound;
        }
        for (u32 i = 0; i < section->recordCount; ++i) {
            S_SCL_ANIMATION_EVENT_RECORD record;
            if (!section->ReadRecord(i, &record, sizeof(record))) {
                return Refusal::kRecordTooLarge;
            }
            // An event for a missing animation is dropped; the load goes on.
            if (record.animationIndex >= m_animations.size()) {
                continue;
            }
            S_ANIMATION_EVENT event;
            event.frame = record.frame;
            event.value = record.value;
            event.kind = record.kind;
            std::memcpy(event.name, record.name, sizeof(record.name));
            m_animations[record.animationIndex].events.push_back(event);
        }
        return Refusal::kNone;
    }

    Refusal Finish() {
        for (SPaneBuild& build : m_panes) {
            CPane* pane = build.pane.get();
            if (build.hasText) {
                static_cast<CTextBoxPane*>(pane)->SetText(build.text.data(),
                                                          static_cast<u32>(build.text.size()));
            }
            m_layout->AddPane(pane);
        }
        for (SPaneBuild& build : m_panes) {
            if (build.parent >= 0) {
                CPane* parent = m_panes[static_cast<u32>(build.parent)].pane.get();
                if (!parent->AddChild(build.pane.get())) {
                    return Refusal::kParentCycle;
                }
            }
        }
        for (SGroupBuild& build : m_groups) {
            auto* group = new CPaneGroup(build.name.c_str());
            group->SetStorage(static_cast<u32>(build.members.size()));
            for (u16 member : build.members) {
                group->AddPane(m_panes[member].pane.get());
            }
            m_layout->AddGroup(group);
        }
        m_layout->Animations() = std::move(m_animations);
        m_panes.clear(); // the layout and the parents hold the panes now
        return Refusal::kNone;
    }

    // One curve from its record and its keys item in the section; adds its keys to the running total.
    Refusal BuildCurve(const SScreenLayoutSection& section, const S_SCL_CURVE_RECORD& record, u64* keyTotal) {
        const std::vector<u8>* keys = section.FindItem(E_SCL_BLOCK_CURVE_KEYS, record.keysItem);
        if (!keys) {
            return Refusal::kMissingItem;
        }
        const size_t keyCount = keys->size() / sizeof(S_SCL_CURVE_KEY_RECORD);
        *keyTotal += keyCount;
        if (*keyTotal > m_header.curveKeyTotal) {
            return Refusal::kBadKeyCount;
        }
        CAnimationCurve curve;
        curve.SetRange(static_cast<float>(record.defaultValue), static_cast<float>(record.minimum),
                       static_cast<float>(record.maximum));
        curve.SetKeyStorage(static_cast<u32>(keyCount));
        for (size_t k = 0; k < keyCount; ++k) {
            S_SCL_CURVE_KEY_RECORD key;
            std::memcpy(&key, keys->data() + k * sizeof(key), sizeof(key));
            curve.PushKey(S_CURVE_KEY{static_cast<float>(key.frame), static_cast<float>(key.outTangent[0]),
                                      static_cast<float>(key.outTangent[1]),
                                      static_cast<float>(key.inTangent[0]),
                                      static_cast<float>(key.inTangent[1]), static_cast<float>(key.outValue),
                                      static_cast<float>(key.inValue), static_cast<s8>(key.interpolation)});
        }
        if (keyCount != 0) {
            const float last = curve.GetKeys().back().frame;
            curve.SetEndFrame(last > 0.0f ? last : 0.0f);
        }
        m_layout->Curves().push_back(std::move(curve));
        return Refusal::kNone;
    }

    void Bind(u32 curve, u32 paneIndex, s8 channel, u32 material) {
        CPane* pane = m_layout->GetPane(paneIndex);
        // A binding that exists for that channel and material stays; the new one is not added.
        if (m_layout->BindCurve(curve, pane, channel, material) && channel >= 0) {
            pane->BindAnimation(static_cast<u16>(channel), &m_layout->Curves()[curve], false, material);
        }
    }

    Refusal ReadCurves() {
        if (m_header.version < kScreenLayoutVersionNewestHeader) {
            return ReadPaneCurves();
        }
        if (m_header.curveCount == 0) {
            return Refusal::kNone;
        }
        const SScreenLayoutSection* section = m_file.FindSection(E_SCL_SECTION_CURVE);
        if (!section) {
            return Refusal::kSectionNotFound;
        }
        m_layout->Curves().reserve(section->recordCount);
        for (u32 i = 0; i < section->recordCount; ++i) {
            S_SCL_CURVE_RECORD record;
            if (!section->ReadRecord(i, &record, sizeof(record))) {
                return Refusal::kRecordTooLarge;
            }
            if (const Refusal r = BuildCurve(*section, record, &m_keyTotal); r != Refusal::kNone) {
                return r;
            }
        }
        return Refusal::kNone;
    }

    // Files before "0055": each record of section 2 is a curve with its pane binding.
    Refusal ReadPaneCurves() {
        const SScreenLayoutSection* section = m_file.FindSection(E_SCL_SECTION_CURVE_BINDING);
        if (!section) {
            return Refusal::kSectionNotFound;
        }
        // Curves are bound by address: their storage may not move once the first binding is made.
        m_layout->Curves().reserve(section->recordCount +
                                   static_cast<size_t>(m_header.controllerBindingCount));
        for (u32 i = 0; i < section->recordCount; ++i) {
            S_SCL_PANE_CURVE_RECORD record;
            if (!section->ReadRecord(i, &record, sizeof(record))) {
                return Refusal::kRecordTooLarge;
            }
            if (record.paneIndex >= m_layout->GetPaneCount()) {
                return Refusal::kBadIndex;
            }
            if (const Refusal r = BuildCurve(*section, record.curve, &m_keyTotal); r != Refusal::kNone) {
                return r;
            }
            Bind(static_cast<u32>(m_layout->Curves().size() - 1), record.paneIndex, record.channel,
                 record.materialIndex);
        }
        return Refusal::kNone;
    }

    Refusal ReadCurveBindings() {
        if (m_header.version < kScreenLayoutVersionNewestHeader || m_header.curveBindingCount == 0) {
            return Refusal::kNone;
        }
        const SScreenLayoutSection* section = m_file.FindSection(E_SCL_SECTION_CURVE_BINDING);
        if (!section) {
            return Refusal::kSectionNotFound;
        }
        for (u32 i = 0; i < section->recordCount; ++i) {
            S_SCL_CURVE_BINDING record;
            if (!section->ReadRecord(i, &record, sizeof(record))) {
                return Refusal::kRecordTooLarge;
            }
            if (record.curveIndex >= m_layout->Curves().size() ||
                record.paneIndex >= m_layout->GetPaneCount()) {
                return Refusal::kBadIndex;
            }
            Bind(record.curveIndex, record.paneIndex, record.channel, record.materialIndex);
        }
        return Refusal::kNone;
    }

    // No pane kind built here carries a controller yet, so every controller record is passed over and the
    // list of set-up controllers stays empty; a controller binding then names none and fails the load.
    Refusal ReadControllers() {
        u32 setUp = 0;
        if (m_header.controllerCount != 0) {
            const SScreenLayoutSection* section = m_file.FindSection(E_SCL_SECTION_CONTROLLER);
            if (!section) {
                return Refusal::kSectionNotFound;
            }
        }
        if (m_header.controllerBindingCount != 0) {
            const SScreenLayoutSection* section = m_file.FindSection(E_SCL_SECTION_CONTROLLER_BINDING);
            if (!section) {
                return Refusal::kSectionNotFound;
            }
            const bool older = m_header.version < kScreenLayoutVersionNewestHeader;
            for (u32 i = 0; i < section->recordCount; ++i) {
                S_SCL_CONTROLLER_CURVE_RECORD record;
                u16 controllerIndex = 0;
                if (older) {
                    if (!section->ReadRecord(i, &record, sizeof(record))) {
                        return Refusal::kRecordTooLarge;
                    }
                    controllerIndex = record.controllerIndex;
                } else {
                    S_SCL_CONTROLLER_BINDING binding;
                    if (!section->ReadRecord(i, &binding, sizeof(binding))) {
                        return Refusal::kRecordTooLarge;
                    }
                    controllerIndex = binding.controllerIndex;
                }
                if (controllerIndex >= setUp) {
                    return Refusal::kBadIndex;
                }
            }
        }
        return Refusal::kNone;
    }

    struct SGroupBuild {
        std::string name;
        std::vector<u16> members;
    };

    const SScreenLayoutFile& m_file;
    const S_SCL_FILE_HEADER& m_header;
    std::unique_ptr<CLayout, SLayoutReleaser> m_layout;
    std::vector<SPaneBuild> m_panes;
    std::vector<SGroupBuild> m_groups;
    std::vector<CAnimationData> m_animations;
    u64 m_fileBytesBound = 0;
    u64 m_keyTotal = 0;

public:
    void SetFileBytesBound(u64 bound) { m_fileBytesBound = bound; }
};

CLayout* BuildChecked(const SScreenLayoutFile& file, u64 fileBytes, ELayoutFileRefusal* reason) {
    CBuilder builder(file);
    builder.SetFileBytesBound(fileBytes);
    ELayoutFileRefusal result = ELayoutFileRefusal::kNone;
    CLayout* layout = builder.Build(&result);
    if (!layout) {
        DebugLog(E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "layout", "layout file refused: %s",
                 GetLayoutFileRefusalText(result));
    }
    if (reason) {
        *reason = result;
    }
    return layout;
}

} // namespace

CLayout* BuildLayout(const SScreenLayoutFile& file, ELayoutFileRefusal* reason) {
    u64 bytes = 0;
    for (const SScreenLayoutSection& section : file.sections) {
        bytes += section.recordTable.size();
        for (const SScreenLayoutBlock& block : section.blocks) {
            for (const std::vector<u8>& item : block.items) {
                bytes += item.size();
            }
        }
    }
    return BuildChecked(file, bytes, reason);
}

CLayout* LoadLayout(const u8* data, size_t size, ELayoutFileRefusal* reason) {
    SScreenLayoutFile file;
    ELayoutFileRefusal result = ELayoutFileRefusal::kNone;
    if (!ReadScreenLayoutFile(data, size, &file, &result)) {
        DebugLog(E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "layout", "layout file refused: %s",
                 GetLayoutFileRefusalText(result));
        if (reason) {
            *reason = result;
        }
        return nullptr;
    }
    return BuildChecked(file, size, reason);
}

CLayoutDataLoader::CLayoutDataLoader(CGraphicsDevice* device, CLayoutManager* manager,
                                     IMemoryAllocator* owner, IMemoryAllocator* target,
                                     IMemoryAllocator* fallback)
    : m_device(device), m_manager(manager), m_owner(owner), m_target(target), m_fallback(fallback) {
    if (m_manager) {
        m_manager->AddReference();
    }
}

CLayoutDataLoader::~CLayoutDataLoader() {
    Close();
}

bool CLayoutDataLoader::Open(IInputStream* input, u32 tag) {
    m_version = 0;
    m_open = false;
    m_file = SScreenLayoutFile{};
    if (!input) {
        m_refusal = ELayoutFileRefusal::kShortHeader;
        return false;
    }
    // Read the stream whole, in steps, never past the size limit.
    std::vector<u8> bytes;
    constexpr u64 kStep = 64 * 1024;
    for (;;) {
        const u64 at = bytes.size();
        if (at >= kLayoutFileSizeLimit) {
            m_refusal = ELayoutFileRefusal::kBadSectionSize;
            DebugLog(E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "layout",
                     "layout file refused: the stream is larger than a layout file may be");
            return false;
        }
        bytes.resize(at + kStep);
        const u64 got = ReadInputStream(input, bytes.data(), at, kStep);
        bytes.resize(at + got);
        if (got < kStep) {
            break;
        }
    }
    if (!ReadScreenLayoutFile(bytes.data(), bytes.size(), &m_file, &m_refusal)) {
        DebugLog(E_DEBUG_LOG_LEVEL_WAR1_R, 0, __FILE__, __LINE__, "layout", "layout file refused: %s",
                 GetLayoutFileRefusalText(m_refusal));
        return false;
    }
    m_version = m_file.header.version;
    m_input = input;
    m_tag = tag;
    m_open = true;
    return true;
}

CLayout* CLayoutDataLoader::Build(u32 textureCapacity, u32 paneCapacity, u32 groupCapacity,
                                  u32 animationCapacity, u32 ignored, u32 extraArenaBytes, u32 creationFlag,
                                  bool noRenderTextures) {
    (void)textureCapacity;
    (void)paneCapacity;
    (void)groupCapacity;
    (void)animationCapacity;
    (void)ignored;
    (void)extraArenaBytes;
    (void)creationFlag;
    (void)noRenderTextures;
    if (!m_open || m_version == 0) {
        return nullptr;
    }
    return BuildLayout(m_file, &m_refusal);
}

void CLayoutDataLoader::Close() {
    if (m_manager) {
        m_manager->Release();
        m_manager = nullptr;
    }
    m_file = SScreenLayoutFile{};
    m_version = 0;
    m_input = nullptr;
    m_tag = 0;
    m_open = false;
}

} // namespace qhgl::scl
