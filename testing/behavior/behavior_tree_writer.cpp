// Behaviour-tree file writer.
#include "testing/behavior/behavior_tree_writer.h"

#include "engine/core/io/output_stream.h"
#include "engine/script/behavior/behavior_tree_blackboard.h"

namespace qhgl::test {

namespace {

void Put(TreeBytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

class CByteOutput final : public qhgl::IOutputStream {
public:
    explicit CByteOutput(TreeBytes* out) : m_out(out) {}
    uint64_t Write(const void* data, uint64_t count) override {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        m_out->insert(m_out->end(), bytes, bytes + count);
        return count;
    }
    uint64_t WriteByte(uint8_t value) override {
        m_out->push_back(value);
        return 1;
    }

private:
    TreeBytes* m_out;
};

} // namespace

TreeBytes WriteTreeChunk(std::uint32_t treeId, const std::vector<S_BT_RECORD>& records,
                         std::int32_t nodeCountOverride) {
    TreeBytes out;
    Put(out, TreeTag("QHBT"));
    Put(out, 0x30303030u);
    Put(out, treeId);
    Put(out, 0);
    Put(out, static_cast<std::uint32_t>(nodeCountOverride >= 0 ? nodeCountOverride
                                                               : static_cast<std::int32_t>(records.size())));
    for (const S_BT_RECORD& record : records) {
        const bool named = !record.name.empty() || record.forceName;
        Put(out, (record.host ? 1u : 0u) | (named ? 2u : 0u));
        Put(out, record.kindId);
        Put(out, static_cast<std::uint32_t>(record.parent));
        Put(out, static_cast<std::uint32_t>(record.childCapacity));
        Put(out, static_cast<std::uint32_t>(record.words.size()));
        for (std::int32_t word : record.words) {
            Put(out, static_cast<std::uint32_t>(word));
        }
        if (named) {
            Put(out, static_cast<std::uint32_t>(record.nameLengthOverride >= 0
                                                    ? record.nameLengthOverride
                                                    : static_cast<std::int32_t>(record.name.size())));
            out.insert(out.end(), record.name.begin(), record.name.end());
        }
    }
    return out;
}

TreeBytes WriteTreeFile(const std::vector<S_BT_FILE_CHUNK>& chunks, std::int32_t chunkCountOverride,
                        std::uint32_t infoVersion) {
    TreeBytes out;
    Put(out, TreeTag("TB1G"));
    Put(out, 0x30303030u);
    Put(out, 0); // total size: not read
    Put(out, 32);
    Put(out,
        static_cast<std::uint32_t>(chunkCountOverride >= 0 ? chunkCountOverride
                                                           : static_cast<std::int32_t>(chunks.size() + 1)));
    out.resize(32, 0);
    Put(out, TreeTag("IZSG"));
    Put(out, infoVersion);
    Put(out, 24);
    out.resize(56, 0);
    for (const S_BT_FILE_CHUNK& chunk : chunks) {
        Put(out, chunk.tag);
        Put(out, 0x30303030u);
        Put(out, static_cast<std::uint32_t>(16 + chunk.body.size()));
        Put(out, 0);
        out.insert(out.end(), chunk.body.begin(), chunk.body.end());
    }
    return out;
}

TreeBytes WriteBlackboard(const CBehaviorTreeBlackboard& blackboard) {
    TreeBytes out;
    CByteOutput stream(&out);
    blackboard.Write(&stream);
    return out;
}

} // namespace qhgl::test
