// Screen-layout file writer for tests and sample data.
#include "testing/layout/screen_layout_writer.h"

#include <algorithm>

namespace qhgl::scl::testing {

CScreenLayoutWriter::CScreenLayoutWriter() {
    m_textures.id = E_SCL_SECTION_TEXTURE;
    m_panes.id = E_SCL_SECTION_PANE;
    m_groups.id = E_SCL_SECTION_GROUP;
    m_animations.id = E_SCL_SECTION_ANIMATION;
    m_events.id = E_SCL_SECTION_ANIMATION_EVENT;
    m_curves.id = E_SCL_SECTION_CURVE;
    m_curveBindings.id = E_SCL_SECTION_CURVE_BINDING;
    m_controllers.id = E_SCL_SECTION_CONTROLLER;
    m_controllerBindings.id = E_SCL_SECTION_CONTROLLER_BINDING;
    m_settings.size[0] = 1920;
    m_settings.size[1] = 1080;
}

u16 CScreenLayoutWriter::AddItem(SScreenLayoutSection& section, u32 key, const void* data, size_t size) {
    SScreenLayoutBlock* block = nullptr;
    for (SScreenLayoutBlock& b : section.blocks) {
        if (b.key == key) {
            block = &b;
        }
    }
    if (!block) {
        section.blocks.push_back(SScreenLayoutBlock{key, 0, {}});
        block = &section.blocks.back();
    }
    const u8* bytes = static_cast<const u8*>(data);
    block->items.emplace_back(bytes, bytes + size);
    return static_cast<u16>(block->items.size() - 1);
}

u16 CScreenLayoutWriter::AddTexture(const char* fileName, u8 flags) {
    S_SCL_TEXTURE_RECORD record{};
    record.nameItem = AddItem(m_textures, E_SCL_BLOCK_TEXTURE_NAME, fileName, std::strlen(fileName));
    record.flags = flags;
    AppendRecord(m_textures, record);
    return static_cast<u16>(m_textures.recordCount - 1);
}

u16 CScreenLayoutWriter::AddPane(s8 kind, const char* name, s16 parent) {
    const u16 index = static_cast<u16>(m_paneRecords.size());
    m_paneRecords.emplace_back(GetPaneRecordSize(kind), 0);
    S_SCL_PANE_RECORD& common = Common(index);
    common.id = index;
    common.nameItem = AddItem(m_panes, E_SCL_BLOCK_PANE_NAME, name, std::strlen(name));
    common.flags = 1;
    common.rotation[3] = 1.0f;
    common.scale[0] = 1.0f;
    common.scale[1] = 1.0f;
    common.width = 100;
    common.height = 50;
    common.basePosition = 0x11;
    common.afterBasePosition = 0x11;
    common.parent = parent;
    common.kind = kind;
    common.userNameItem = kScreenLayoutNoItem;
    return index;
}

void CScreenLayoutWriter::SetUserName(u16 pane, const char* userName) {
    Common(pane).userNameItem = AddItem(m_panes, E_SCL_BLOCK_PANE_USER_NAME, userName, std::strlen(userName));
}

S_SCL_TEXTURE_MAP_REF CScreenLayoutWriter::AddTextureSlots(const std::vector<STextureSlotSpec>& slots,
                                                           float scaleX, float scaleY) {
    S_SCL_TEXTURE_MAP_REF ref{};
    ref.scale[0] = scaleX;
    ref.scale[1] = scaleY;
    ref.slotTableItem = kScreenLayoutNoItem;
    if (slots.empty()) {
        return ref;
    }
    std::vector<S_SCL_TEXTURE_SLOT> table(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        S_SCL_TEXTURE_SLOT& slot = table[i];
        slot = S_SCL_TEXTURE_SLOT{};
        slot.textureIndex = slots[i].textureIndex;
        slot.wrap0 = slots[i].wrap0;
        slot.wrap1 = slots[i].wrap1;
        slot.coordsItem =
            AddItem(m_panes, E_SCL_BLOCK_TEXTURE_COORDS, slots[i].coords, sizeof(slots[i].coords));
        slot.patternItem = slots[i].patterns.empty()
                               ? kScreenLayoutNoItem
                               : AddItem(m_panes, E_SCL_BLOCK_TEXTURE_PATTERN, slots[i].patterns.data(),
                                         slots[i].patterns.size() * sizeof(u16));
    }
    ref.slotTableItem =
        AddItem(m_panes, E_SCL_BLOCK_TEXTURE_SLOTS, table.data(), table.size() * sizeof(S_SCL_TEXTURE_SLOT));
    ref.slotCount = static_cast<s8>(slots.size());
    return ref;
}

u16 CScreenLayoutWriter::AddText(const std::u16string& text) {
    return AddItem(m_panes, E_SCL_BLOCK_TEXT, text.data(), text.size() * sizeof(char16_t));
}

void CScreenLayoutWriter::SetShapeMesh(u16 pane, const std::vector<u8>& vertices,
                                       const std::vector<u32>& indices) {
    auto record = GetRecord<S_SCL_POLYGON_PANE_RECORD>(pane);
    record.verticesItem = AddItem(m_panes, E_SCL_BLOCK_SHAPE_VERTICES, vertices.data(), vertices.size());
    record.indicesItem =
        AddItem(m_panes, E_SCL_BLOCK_SHAPE_INDICES, indices.data(), indices.size() * sizeof(u32));
    record.vertexCount = static_cast<u32>(vertices.size() / kSclShapeVertexSize);
    record.indexCount = static_cast<u32>(indices.size());
    SetRecord(pane, record);
}

u16 CScreenLayoutWriter::AddGroup(const char* name, const std::vector<u16>& members) {
    S_SCL_GROUP_RECORD record{};
    record.nameItem = AddItem(m_groups, E_SCL_BLOCK_GROUP_NAME, name, std::strlen(name));
    record.membersItem =
        AddItem(m_groups, E_SCL_BLOCK_GROUP_MEMBERS, members.data(), members.size() * sizeof(u16));
    AppendRecord(m_groups, record);
    return static_cast<u16>(m_groups.recordCount - 1);
}

u16 CScreenLayoutWriter::AddAnimation(const char* name, const std::vector<u16>& groups, u16 startFrame,
                                      u16 endFrame, u32 flags) {
    S_SCL_ANIMATION_RECORD record{};
    record.nameItem = AddItem(m_animations, E_SCL_BLOCK_ANIMATION_NAME, name, std::strlen(name));
    record.groupsItem = groups.empty() ? kScreenLayoutNoItem
                                       : AddItem(m_animations, E_SCL_BLOCK_ANIMATION_GROUPS, groups.data(),
                                                 groups.size() * sizeof(u16));
    record.flags = flags;
    record.startFrame = startFrame;
    record.endFrame = endFrame;
    AppendRecord(m_animations, record);
    return static_cast<u16>(m_animations.recordCount - 1);
}

void CScreenLayoutWriter::AddEvent(u16 animation, u32 frame, const char* name, u32 value, u8 kind) {
    S_SCL_ANIMATION_EVENT_RECORD record{};
    record.frame = frame;
    record.value = value;
    record.animationIndex = animation;
    record.kind = kind;
    // The name is zero-padded and need not end in a NUL when it fills all 20 bytes.
    std::memcpy(record.name, name, std::min(std::strlen(name), sizeof(record.name)));
    AppendRecord(m_events, record);
}

u16 CScreenLayoutWriter::AddCurve(const std::vector<S_SCL_CURVE_KEY_RECORD>& keys, double defaultValue,
                                  double minimum, double maximum) {
    S_SCL_CURVE_RECORD record{};
    record.defaultValue = defaultValue;
    record.minimum = minimum;
    record.maximum = maximum;
    record.keysItem = AddItem(m_curves, E_SCL_BLOCK_CURVE_KEYS, keys.data(), keys.size() * sizeof(keys[0]));
    m_keyTotal += static_cast<u32>(keys.size());
    AppendRecord(m_curves, record);
    return static_cast<u16>(m_curves.recordCount - 1);
}

void CScreenLayoutWriter::BindCurve(u32 curve, u16 pane, s8 channel, u8 material) {
    S_SCL_CURVE_BINDING record{};
    record.curveIndex = curve;
    record.paneIndex = pane;
    record.channel = channel;
    record.materialIndex = material;
    AppendRecord(m_curveBindings, record);
}

void CScreenLayoutWriter::AddController(u16 pane, u32 setupParameter) {
    S_SCL_CONTROLLER_RECORD record{};
    record.setupParameter = setupParameter;
    record.paneIndex = pane;
    AppendRecord(m_controllers, record);
}

void CScreenLayoutWriter::BindController(u32 curve, u16 controller, s8 parameter) {
    S_SCL_CONTROLLER_BINDING record{};
    record.curveIndex = curve;
    record.controllerIndex = controller;
    record.parameter = parameter;
    AppendRecord(m_controllerBindings, record);
}

SScreenLayoutFile CScreenLayoutWriter::Build() const {
    SScreenLayoutFile file;
    S_SCL_FILE_HEADER& h = file.header;
    h.version = m_version;
    h.textureCount = m_textures.recordCount;
    h.paneCount = static_cast<u16>(m_paneRecords.size());
    h.groupCount = m_groups.recordCount;
    h.animationCount = m_animations.recordCount;
    h.animationEventCount = m_events.recordCount;
    h.curveCount = m_curves.recordCount;
    h.curveBindingCount = m_curveBindings.recordCount;
    h.controllerCount = m_controllers.recordCount;
    h.controllerBindingCount = m_controllerBindings.recordCount;
    h.curveKeyTotal = m_keyTotal;
    SScreenLayoutSection panes = m_panes;
    panes.recordCount = h.paneCount;
    for (const std::vector<u8>& record : m_paneRecords) {
        panes.recordTable.insert(panes.recordTable.end(), record.begin(), record.end());
        const s8 kind = reinterpret_cast<const S_SCL_PANE_RECORD*>(record.data())->kind;
        if (kind >= 0 && kind < 14) {
            ++h.kindCounts[kind];
        }
    }
    SScreenLayoutSection settings;
    settings.id = E_SCL_SECTION_SETTINGS;
    AppendRecord(settings, m_settings);

    if (m_version < kScreenLayoutVersionNewestHeader) {
        // Each binding carries its whole curve; the keys items move along with the curves' blocks.
        SScreenLayoutSection paneCurves;
        paneCurves.id = E_SCL_SECTION_CURVE_BINDING;
        paneCurves.blocks = m_curves.blocks;
        u32 keyTotal = 0;
        for (u16 i = 0; i < m_curveBindings.recordCount; ++i) {
            S_SCL_CURVE_BINDING binding;
            m_curveBindings.ReadRecord(i, &binding, sizeof(binding));
            S_SCL_PANE_CURVE_RECORD record{};
            m_curves.ReadRecord(binding.curveIndex, &record.curve, sizeof(record.curve));
            record.paneIndex = binding.paneIndex;
            record.channel = binding.channel;
            record.materialIndex = binding.materialIndex;
            AppendRecord(paneCurves, record);
            if (const std::vector<u8>* keys =
                    m_curves.FindItem(E_SCL_BLOCK_CURVE_KEYS, record.curve.keysItem)) {
                keyTotal += static_cast<u32>(keys->size() / sizeof(S_SCL_CURVE_KEY_RECORD));
            }
        }
        h.curveCount = 0;
        h.curveBindingCount = paneCurves.recordCount;
        h.curveKeyTotal = keyTotal;
        h.kindCounts[12] = 0; // no field for kind-12 panes in the older header
        file.sections = {m_textures, panes, paneCurves, m_groups, m_animations, settings};
        if (h.animationEventCount) {
            file.sections.push_back(m_events);
        }
        if (h.controllerCount) {
            file.sections.push_back(m_controllers);
        }
        h.controllerBindingCount = 0; // controller curves of the older form are not written
        h.sectionCount = static_cast<u32>(file.sections.size());
        return file;
    }
    file.sections = {m_textures, panes, m_groups, m_animations, settings};
    if (h.animationEventCount) {
        file.sections.push_back(m_events);
    }
    if (h.curveCount) {
        file.sections.push_back(m_curves);
    }
    if (h.curveBindingCount) {
        file.sections.push_back(m_curveBindings);
    }
    if (h.controllerCount) {
        file.sections.push_back(m_controllers);
    }
    if (h.controllerBindingCount) {
        file.sections.push_back(m_controllerBindings);
    }
    h.sectionCount = static_cast<u32>(file.sections.size());
    return file;
}

std::vector<u8> WriteEveryKindLayout(u32 version) {
    CScreenLayoutWriter w;
    w.SetVersion(version);
    w.AddTexture("common_parts.dds", 1);
    w.AddTexture("window_frame.tga");

    const u16 root = w.AddPane(0, "root");
    auto null = w.GetRecord<S_SCL_NULL_PANE_RECORD>(root);
    null.color.alpha = 1.0f;
    null.color.color = 0xFFFFFFFFu;
    null.color.flags = 1; // children take this alpha
    w.SetRecord(root, null);

    const u16 picture = w.AddPane(1, "picture", root);
    auto pic = w.GetRecord<S_SCL_PICTURE_PANE_RECORD>(picture);
    pic.color.alpha = 0.5f;
    STextureSlotSpec slot;
    slot.textureIndex = 0;
    slot.patterns = {0, 1};
    pic.textures = w.AddTextureSlots({slot}, 2.0f, 0.5f);
    w.SetRecord(picture, pic);
    w.SetUserName(picture, "picture_user");

    const u16 text = w.AddPane(2, "text", root);
    auto box = w.GetRecord<S_SCL_TEXT_BOX_PANE_RECORD>(text);
    box.color.alpha = 1.0f;
    box.text.flags = 1;
    box.text.textItem = w.AddText(u"Hello");
    w.SetRecord(text, box);

    const u16 window = w.AddPane(3, "window", root);
    auto win = w.GetRecord<S_SCL_WINDOW_PANE_RECORD>(window);
    win.bodyColor.alpha = 1.0f;
    STextureSlotSpec frameSlot;
    frameSlot.textureIndex = 1;
    for (u32 m = 0; m < 9; ++m) {
        win.frameColors[m].alpha = 1.0f;
        win.frameTextures[m] = w.AddTextureSlots({frameSlot});
    }
    win.frame[0] = 8;
    win.frameField4 = -1;
    w.SetRecord(window, win);

    w.AddPane(4, "bounding", window);
    const u16 effect = w.AddPane(6, "effect", root);
    auto eff = w.GetRecord<S_SCL_BLUR_PANE_RECORD>(effect);
    eff.effectField0 = 3;
    eff.color.alpha = 1.0f;
    w.SetRecord(effect, eff);

    const u16 grid = w.AddPane(7, "grid", root);
    auto gridRecord = w.GetRecord<S_SCL_CYLINDER_PANE_RECORD>(grid);
    gridRecord.subdivisions[0] = 4;
    gridRecord.subdivisions[1] = 2;
    gridRecord.color.alpha = 1.0f;
    gridRecord.textures = w.AddTextureSlots({slot});
    w.SetRecord(grid, gridRecord);

    const u16 shape = w.AddPane(8, "shape", root);
    w.SetShapeMesh(shape, std::vector<u8>(4 * kSclShapeVertexSize, 0), {0, 1, 2, 2, 1, 3});

    const u16 effectPicture = w.AddPane(10, "effect_picture", root);
    auto ep = w.GetRecord<S_SCL_EFFECT_PICTURE_PANE_RECORD>(effectPicture);
    ep.picture.color.alpha = 1.0f;
    ep.effectValues[0] = 7;
    w.SetRecord(effectPicture, ep);

    w.AddPane(11, "blur", root);
    w.AddPane(12, "anti_alias", root);
    w.AddPane(13, "depth_of_field", root);

    const u16 group = w.AddGroup("all", {root, picture, text});
    const u16 animation = w.AddAnimation("in", {group}, 0, 30, 1);
    w.AddEvent(animation, 10, "se_open", 5, 1);
    w.AddEvent(animation, 30, "end", 0, 2);
    S_SCL_CURVE_KEY_RECORD k0{};
    k0.frame = 0.0;
    k0.outValue = k0.inValue = 0.0;
    k0.interpolation = 2;
    S_SCL_CURVE_KEY_RECORD k1 = k0;
    k1.frame = 30.0;
    k1.outValue = k1.inValue = 1.0;
    const u16 curve = w.AddCurve({k0, k1});
    w.BindCurve(curve, picture, 3);
    return w.Write();
}

} // namespace qhgl::scl::testing
