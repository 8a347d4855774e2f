// The command collector that screen-layout items fill while a layout chain is drawn: commands (and their
// data) copied into frame memory when the display list asks for copies, linked in order, and numbered when
// they carry an id.
#pragma once

#include <atomic>
#include <cstdint>

namespace wexo::impl_qhgl {

// A layout command as the collector sees it; the layout element kinds implement it.
class ILayoutCommand {
public:
    virtual std::uint32_t GetCopySize() = 0;
    // Builds a copy of itself at `memory` and answers it.
    virtual ILayoutCommand* CloneTo(void* memory) = 0;
    // Element kind (0 and 6 carry ids) and the two id conditions of those kinds.
    virtual std::int32_t GetElementKind() = 0;
    virtual std::int32_t GetDrawMode() = 0;   // kind 0: 2 carries an id
    virtual bool HasIdFlag() = 0;             // kind 6
    virtual void SetId(std::uint32_t id) = 0; // kind 6 is told its id

protected:
    ~ILayoutCommand() = default;
};

class ILayoutCommandData {
public:
    virtual std::uint32_t GetSize() = 0;
    virtual bool CanCopy() = 0;
    virtual ILayoutCommandData* CloneTo(void* memory) = 0;

protected:
    ~ILayoutCommandData() = default;
};

// A bump buffer shared by the drawing tasks of one chain: reserved lock-free.
struct S_SHARED_BYTES {
    std::uint8_t* base = nullptr;
    std::atomic<std::uint32_t> used{0};
    std::uint32_t capacity = 0;

    // 16-byte aligned room for `bytes`, or null when it does not fit.
    std::uint8_t* Reserve(std::uint32_t bytes);
};

struct S_LAYOUT_COMMAND_NODE {
    ILayoutCommand* command;
    ILayoutCommandData* data;
    std::uint8_t zero[16];
    S_LAYOUT_COMMAND_NODE* next;
    std::uint64_t reserved;
};
static_assert(sizeof(S_LAYOUT_COMMAND_NODE) == 48);

inline constexpr std::uint32_t kLayoutCommandIdBit = 1u << 30;

class CLayoutCommandCollector {
public:
    CLayoutCommandCollector(bool copyCommands, S_SHARED_BYTES* bytes, S_SHARED_BYTES* nodes)
        : m_copyCommands(copyCommands), m_bytes(bytes), m_nodes(nodes) {}

    // Appends a command (with its data object, copied too when `copyData`); writes its id (-1 without one)
    // when `id` is given. False, nothing appended, when a copy or the node does not fit or the data refuses
    // to be copied.
    bool AddCommand(ILayoutCommandData* data, ILayoutCommand* command, bool copyData, std::uint32_t* id);

    S_LAYOUT_COMMAND_NODE* GetHead() const { return m_head; }
    std::uint32_t GetCounter() const { return m_counter; }

private:
    bool m_copyCommands;
    S_SHARED_BYTES* m_bytes;
    S_SHARED_BYTES* m_nodes;
    S_LAYOUT_COMMAND_NODE* m_head = nullptr;
    S_LAYOUT_COMMAND_NODE* m_tail = nullptr;
    std::uint32_t m_counter = 0;
};

} // namespace wexo::impl_qhgl
