// Debug statistics lines of a frame's draw lists: local-light shadow draw counts, effect primitive counts and
// the culling rate, in a label colour and value colours.
#pragma once

#include <cstdint>

namespace qhgl {
class CDebugTextWriter;
}

namespace wexo::impl_qhgl {

class CRenderGraphContext;
struct S_DRAW_LIST_STATE;

// Where the lines go: the device's debug text writer, or a recorder in tests.
class IStatisticsText {
public:
    virtual void SetColour(std::uint32_t colour) = 0;
    virtual void Print(const char* text) = 0;
    virtual void EndLine() = 0;

protected:
    ~IStatisticsText() = default;
};

// Forwards to a debug text writer.
class CDebugTextStatistics final : public IStatisticsText {
public:
    explicit CDebugTextStatistics(qhgl::CDebugTextWriter* writer) : m_writer(writer) {}
    void SetColour(std::uint32_t colour) override;
    void Print(const char* text) override;
    void EndLine() override;

private:
    qhgl::CDebugTextWriter* m_writer;
};

// The count of a draw list: its state word when not negative, else min(capacity, NOT word).
std::uint32_t GetDrawListCount(const S_DRAW_LIST_STATE* list);

void PrintLocalLightDrawListStats(const CRenderGraphContext* context, IStatisticsText* text,
                                  std::uint32_t label, std::uint32_t value);
void PrintEffectDrawListStats(const CRenderGraphContext* context, IStatisticsText* text,
                              std::int32_t primitiveLimit, std::uint32_t label, std::uint32_t value,
                              std::uint32_t warning);
void PrintCullingRate(std::uint32_t all, std::uint32_t culled, IStatisticsText* text, std::uint32_t label,
                      std::uint32_t value);

} // namespace wexo::impl_qhgl
