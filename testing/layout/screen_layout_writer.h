// Builds screen-layout files record by record for tests and sample data, through the layout codec.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "engine/layout/layout_types.h"
#include "engine/layout/screen_layout_file.h"
#include "engine/layout/screen_layout_records.h"

namespace qhgl::scl::testing {

// One texture slot to write: the layout texture, its corner coordinates and an optional pattern list.
struct STextureSlotSpec {
    u16 textureIndex = 0;
    float coords[8] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    std::vector<u16> patterns;
    u8 wrap0 = 0;
    u8 wrap1 = 0;
};

class CScreenLayoutWriter {
public:
    CScreenLayoutWriter();

    u16 AddTexture(const char* fileName, u8 flags = 0);
    // A pane of the kind with its common part filled (id = index, visible, unit scale, 100 x 50, centred,
    // no rotation); the kind data is zero. Returns the pane index.
    u16 AddPane(s8 kind, const char* name, s16 parent = -1);
    // The pane's whole record (common part first), for the caller to fill kind data.
    u8* PaneRecord(u16 pane) { return m_paneRecords[pane].data(); }
    S_SCL_PANE_RECORD& Common(u16 pane) { return *reinterpret_cast<S_SCL_PANE_RECORD*>(PaneRecord(pane)); }
    template <class T> void SetRecord(u16 pane, const T& record) {
        std::memcpy(PaneRecord(pane), &record, sizeof(T));
    }
    template <class T> T GetRecord(u16 pane) {
        T record;
        std::memcpy(&record, PaneRecord(pane), sizeof(T));
        return record;
    }
    void SetUserName(u16 pane, const char* userName);
    // Writes the slot table and its items; returns the reference to store in the kind data.
    S_SCL_TEXTURE_MAP_REF AddTextureSlots(const std::vector<STextureSlotSpec>& slots, float scaleX = 1.0f,
                                          float scaleY = 1.0f);
    // Item index of raw bytes in a block of the pane section (for hand-made damage).
    u16 AddPaneItem(u32 key, const void* data, size_t size) { return AddItem(m_panes, key, data, size); }
    // Item index of a UTF-16 text in the pane section.
    u16 AddText(const std::u16string& text);
    // Vertex and index items of a free shape pane; fills its counts and item indices.
    void SetShapeMesh(u16 pane, const std::vector<u8>& vertices, const std::vector<u32>& indices);

    u16 AddGroup(const char* name, const std::vector<u16>& members);
    u16 AddAnimation(const char* name, const std::vector<u16>& groups, u16 startFrame, u16 endFrame,
                     u32 flags = 0);
    void AddEvent(u16 animation, u32 frame, const char* name, u32 value, u8 kind);
    u16 AddCurve(const std::vector<S_SCL_CURVE_KEY_RECORD>& keys, double defaultValue = 0.0,
                 double minimum = 0.0, double maximum = 1.0);
    void BindCurve(u32 curve, u16 pane, s8 channel, u8 material = 0);
    void AddController(u16 pane, u32 setupParameter);
    void BindController(u32 curve, u16 controller, s8 parameter);
    S_SCL_LAYOUT_SETTINGS& Settings() { return m_settings; }
    // Version to write, "0052" to "0059"; before "0055" curves are written inside their pane bindings.
    void SetVersion(u32 version) { m_version = version; }

    // The file structure with every header count taken from what was added.
    SScreenLayoutFile Build() const;
    std::vector<u8> Write() const { return WriteScreenLayoutFile(Build()); }

    // Item index of bytes in a block of a section (for tests that hand-craft records).
    static u16 AddItem(SScreenLayoutSection& section, u32 key, const void* data, size_t size);

private:
    template <class T> static void AppendRecord(SScreenLayoutSection& section, const T& record) {
        const size_t at = section.recordTable.size();
        section.recordTable.resize(at + sizeof(T));
        std::memcpy(section.recordTable.data() + at, &record, sizeof(T));
        ++section.recordCount;
    }

    SScreenLayoutSection m_textures;
    SScreenLayoutSection m_panes;
    std::vector<std::vector<u8>> m_paneRecords;
    SScreenLayoutSection m_groups;
    SScreenLayoutSection m_animations;
    SScreenLayoutSection m_events;
    SScreenLayoutSection m_curves;
    SScreenLayoutSection m_curveBindings;
    SScreenLayoutSection m_controllers;
    SScreenLayoutSection m_controllerBindings;
    S_SCL_LAYOUT_SETTINGS m_settings{};
    u32 m_keyTotal = 0;
    u32 m_version = kScreenLayoutVersionWritten;
};

// A layout with one pane of every kind a file can hold in a small tree, two textures, a group, an
// animation with two event keys, a curve bound to a pane, and settings of 1920 x 1080.
std::vector<u8> WriteEveryKindLayout(u32 version = kScreenLayoutVersionWritten);

} // namespace qhgl::scl::testing
