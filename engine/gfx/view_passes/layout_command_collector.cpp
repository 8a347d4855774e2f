// The layout command collector's append.
#include "engine/gfx/view_passes/layout_command_collector.h"

#include <cstring>

namespace wexo::impl_qhgl {

namespace {

std::uint32_t RoundUp16(std::uint32_t value) {
    return (value + 15u) & ~15u;
}

} // namespace

std::uint8_t* S_SHARED_BYTES::Reserve(std::uint32_t bytes) {
    const std::uint32_t size = RoundUp16(bytes);
    std::uint32_t current = used.load(std::memory_order_relaxed);
    do {
        if (base == nullptr || size > capacity || current > capacity - size) {
            return nullptr;
        }
    } while (!used.compare_exchange_weak(current, current + size, std::memory_order_acq_rel));
    return base + current;
}

bool CLayoutCommandCollector::AddCommand(ILayoutCommandData* data, ILayoutCommand* command, bool copyData,
                                         std::uint32_t* id) {
    if (command == nullptr || m_nodes == nullptr) {
        return false;
    }
    const std::uint32_t commandBytes = RoundUp16(command->GetCopySize());
    std::uint32_t total = m_copyCommands ? commandBytes : 0u;
    const bool withData = copyData && data != nullptr;
    if (withData) {
        if (!data->CanCopy()) {
            return false;
        }
        total += RoundUp16(data->GetSize());
    }
    if (total != 0) {
        std::uint8_t* block = m_bytes != nullptr ? m_bytes->Reserve(total) : nullptr;
        if (block == nullptr) {
            return false;
        }
        if (m_copyCommands) {
            command = command->CloneTo(block);
        }
        if (withData) {
            data = data->CloneTo(block + (m_copyCommands ? commandBytes : 0u));
        }
    }
    auto* node = reinterpret_cast<S_LAYOUT_COMMAND_NODE*>(m_nodes->Reserve(sizeof(S_LAYOUT_COMMAND_NODE)));
    if (node == nullptr) {
        return false;
    }
    std::memset(node, 0, sizeof(*node));
    node->command = command;
    node->data = data;
    if (m_tail != nullptr) {
        m_tail->next = node;
    } else {
        m_head = node;
    }
    m_tail = node;

    std::uint32_t assigned = 0xFFFFFFFFu;
    const std::int32_t kind = command->GetElementKind();
    if (kind == 0 && command->GetDrawMode() == 2) {
        assigned = m_counter++ | kLayoutCommandIdBit;
    } else if (kind == 6 && command->HasIdFlag()) {
        assigned = m_counter++ | kLayoutCommandIdBit;
        command->SetId(assigned);
    }
    if (id != nullptr) {
        *id = assigned;
    }
    return true;
}

} // namespace wexo::impl_qhgl
