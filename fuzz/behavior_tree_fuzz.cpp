// Fuzz target: behaviour-tree files and lone tree chunks through a manager whose host answers one leaf kind
// (so host records build too), each loaded tree released again; blackboards read from their file form.
#include <cstdint>
#include <new>

#include "engine/core/behavior_tree_system.h"
#include "engine/core/io/memory_input_stream.h"
#include "engine/core/system.h"
#include "engine/script/behavior/behavior_tree_blackboard.h"
#include "engine/script/behavior/behavior_tree_manager.h"

namespace {

// The host leaf kind the seeds use; any other host kind is refused.
constexpr std::uint32_t kHostLeafKind = 0x1EAF0001u;

class CHostLeaf final : public CBehaviorTreeLeafNode {
public:
    CHostLeaf() : CBehaviorTreeLeafNode(kHostLeafKind) {}
    E_BT_STATUS Tick(CBehaviorTreeInstance*, const S_BT_TICK_ARGS&) override { return BT_SUCCESS; }
};

class CFuzzManager final : public CBehaviorTreeManagerBase {
public:
    CBehaviorTreeNode* CreateHostNode(std::uint32_t kindId, const std::int32_t*, std::int32_t) override {
        if (kindId != kHostLeafKind) {
            return nullptr;
        }
        void* block = AllocateBehaviorTreeBlock(sizeof(CHostLeaf));
        return block != nullptr ? new (block) CHostLeaf : nullptr;
    }
    void DestroyHostNode(CBehaviorTreeNode*& node) override {
        node->~CBehaviorTreeNode();
        FreeBehaviorTreeBlock(node);
        node = nullptr;
    }
};

CFuzzManager* Manager() {
    static CFuzzManager* manager = [] {
        if (qhgl::AcquireSystem(nullptr, nullptr) == nullptr ||
            !CBehaviorTreeSystem::GetInstance().Initialize(CBehaviorTreeSystemSettings{})) {
            return static_cast<CFuzzManager*>(nullptr);
        }
        auto* made = new CFuzzManager;
        return made->Initialise() ? made : nullptr;
    }();
    return manager;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CFuzzManager* manager = Manager();
    if (manager == nullptr) {
        return 0;
    }
    for (const std::int32_t mode : {0, 1}) {
        qhgl::CMemoryInputStream stream;
        if (stream.Open(data, 0, size)) {
            if (CBehaviorTreeRootNode* root = manager->LoadTree(&stream, mode)) {
                manager->ReleaseTree(root);
            }
        }
    }
    qhgl::CMemoryInputStream stream;
    if (stream.Open(data, 0, size)) {
        CBehaviorTreeBlackboard blackboard;
        if (blackboard.Read(&stream)) {
            (void)blackboard.Find(0);
            (void)blackboard.GetCount();
        }
    }
    return 0;
}
