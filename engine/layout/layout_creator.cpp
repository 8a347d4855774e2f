// Creating layouts and copying them whole.
#include "engine/layout/layout_creator.h"

#include "engine/layout/allocator_holder.h"
#include "engine/layout/layout.h"
#include "engine/layout/pane_kinds.h"

namespace qhgl::scl {

void CLayoutCreator::Init(CGraphicsDevice* graphicsDevice, IMemoryAllocator* memory, s32 layoutMode) {
    allocator = memory;
    device = graphicsDevice;
    mode = layoutMode;
    valid = 1;
}

void CLayoutCreator::Clear() {
    *this = CLayoutCreator{};
}

CLayout* CLayoutCreator::CreateLayout(CLayoutManager* manager, u32 size, u32 constructionFlag) {
    (void)manager;
    (void)size;
    (void)constructionFlag;
    if (!valid) {
        return nullptr;
    }
    auto* layout = new CLayout();
    layout->AddReference();
    return layout;
}

CLayout* CLayoutCreator::CreateLayoutWithHeap(CLayoutManager* manager, u32 textureCount, u32 paneCount,
                                              u32 groupCount, u32 animationCount) {
    (void)textureCount;
    (void)paneCount;
    (void)groupCount;
    (void)animationCount;
    CLayout* layout = CreateLayout(manager, kLayoutHeapArenaSize, 1);
    if (!layout) {
        return nullptr;
    }
    CAllocatorHolder* heap =
        allocator ? CAllocatorHolder::CreateWithHeap(allocator, kLayoutPrivateHeapSize) : nullptr;
    if (!heap) {
        layout->Release();
        return nullptr;
    }
    layout->SetAllocatorHolder(heap);
    heap->Release();
    return layout;
}

CLayout* CLayoutCreator::DuplicateLayout(const CLayout* source) {
    if (!source) {
        return nullptr;
    }
    CLayout* copy = CreateLayout(nullptr, 0, 0);
    if (!copy) {
        return nullptr;
    }
    CAllocatorHolder* heap = source->GetAllocatorHolder();
    copy->SetAllocatorHolder(heap);
    copy->SetPaneFlagMode(source->GetPaneFlagMode());
    copy->Settings() = source->Settings();

    for (u32 i = 0; i < source->GetTextureCount(); ++i) {
        const STextureEntry* entry = source->GetTextureEntry(i);
        copy->AddTextureEntry(entry->name.c_str(), entry->flag);
    }
    // Curves first, so that pane bindings find their copies at the same indexes.
    copy->Curves() = const_cast<CLayout*>(source)->Curves();
    for (u32 i = 0; i < source->GetPaneCount(); ++i) {
        const CPane* from = source->GetPane(i);
        CPane* pane = CPaneFactory::DuplicatePane(heap, from, copy, from->GetName(), true);
        if (!pane) {
            copy->Release();
            return nullptr;
        }
        copy->AddPane(pane);
        pane->SetId(from->GetId());
        pane->Release();
    }
    for (const SCurveBinding& binding : source->CurveBindings()) {
        // Layout-level records name panes by object: map them by list index.
        for (u32 i = 0; i < source->GetPaneCount(); ++i) {
            if (source->GetPane(i) == binding.pane) {
                copy->CurveBindings().push_back(
                    SCurveBinding{binding.curve, copy->GetPane(i), binding.channel, binding.material});
                break;
            }
        }
    }
    for (u32 g = 0; g < source->GetGroupCount(); ++g) {
        const CPaneGroup* from = source->GetGroup(g);
        auto* group = new CPaneGroup(from->GetName().c_str());
        group->AddReference();
        for (const CPane* member : from->Panes()) {
            for (u32 i = 0; i < source->GetPaneCount(); ++i) {
                if (source->GetPane(i) == member) {
                    group->AddPane(copy->GetPane(i));
                    break;
                }
            }
        }
        copy->AddGroup(group);
        group->Release();
    }
    for (const CAnimationData& from : source->Animations()) {
        CAnimationData data = from;
        // The upper channel groups and sub-switches keep what a new data's construction gives them.
        const CAnimationData fresh;
        data.flags = (from.flags & 0x7Fu) | (fresh.flags & ~0x7Fu);
        data.firstFlags = (from.firstFlags & 0x7Fu) | (fresh.firstFlags & ~0x7Fu);
        copy->Animations().push_back(data);
    }
    // The tree, by list index.
    for (u32 i = 0; i < source->GetPaneCount(); ++i) {
        const CPane* from = source->GetPane(i);
        for (u32 c = 0; c < from->GetChildCount(); ++c) {
            for (u32 k = 0; k < source->GetPaneCount(); ++k) {
                if (source->GetPane(k) == from->GetChild(c)) {
                    copy->GetPane(i)->AddChild(copy->GetPane(k));
                    break;
                }
            }
        }
    }
    copy->UpdatePanes(nullptr);
    return copy;
}

} // namespace qhgl::scl
