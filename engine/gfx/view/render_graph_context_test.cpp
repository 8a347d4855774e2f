// Tests of a frame context: the object list, commit once, end of frame with and without a holder.
#include "engine/gfx/view/render_graph_context.h"

#include <gtest/gtest.h>

#include <array>

#include "engine/core/resource.h"

#include "engine/gfx/view/view_param.h"
#include "engine/gfx/view/view_test_support.h"

namespace wexo::impl_qhgl {
namespace {

struct S_ContextFixture {
    test::S_ViewEngine k;
    CRenderGraphContext context;
    alignas(16) std::uint8_t arena[8192] = {};
    S_ContextFixture(std::uint32_t maxObjects = 2) {
        S_VIEW_FRAME_PARAMETERS p;
        p.maxDisplaysetNum = maxObjects;
        p.maxHairNum = 1;
        EXPECT_TRUE(context.InitializeContext(nullptr, &k.engine, p, arena, sizeof(arena)));
        context.m_busy.store(kContextInUseBit);
    }
    ~S_ContextFixture() { context.ReleaseRenderState(&k.engine); }
};

TEST(RenderGraphContext, CarvesWindowsInOrder) {
    S_ContextFixture f(3);
    EXPECT_EQ(f.context.m_objectList.base, f.arena);
    EXPECT_EQ(f.context.m_objectList.capacity, 32) << "3 x 8 rounded up to 16";
    EXPECT_EQ(f.context.m_hairWindow.base, f.arena + 32);
    EXPECT_EQ(f.context.m_windowA.base, f.arena + 32 + 816);
    EXPECT_EQ(f.context.m_windowB.capacity, 64 * 32);
    EXPECT_EQ(f.context.m_arena.capacity, 8192 - 32 - 816 - 4096 - 2048);
    EXPECT_EQ(f.context.m_arena.Take(5000), nullptr) << "beyond the capacity: nothing changes";
    EXPECT_EQ(f.context.m_arena.used.load(), 0);
    EXPECT_EQ(ComputeCellCount(1080, 64), 17u);
    EXPECT_EQ(ComputeCellCount(1080, 0), 0u);
}

TEST(RenderGraphContext, KeptObjectsComeBackAtRelease) {
    S_ContextFixture f;
    CObject* a = f.k.Make(kViewParamTypeHash, {});
    CObject* b = f.k.Make(kViewParamTypeHash, {});
    CObject* c = f.k.Make(kViewParamTypeHash, {});
    CRenderObjectList::Add(&f.context, a);
    CRenderObjectList::Add(&f.context, b);
    CRenderObjectList::Add(&f.context, c); // the list holds two
    EXPECT_EQ(f.context.GetKeptObjectCount(), 2u);
    EXPECT_EQ(f.context.GetDroppedObjectCount(), 1u);
    EXPECT_EQ(a->GetStrongCount(), 2u);
    EXPECT_EQ(c->GetStrongCount(), 1u) << "a dropped object's reference is given back";
    f.context.EndFrame(nullptr, &f.k.engine); // no release hook: released at once
    EXPECT_TRUE(f.context.IsFree());
    EXPECT_EQ(f.context.m_commitCount, 1u);
    EXPECT_EQ(a->GetStrongCount(), 1u);
    EXPECT_EQ(f.context.GetKeptObjectCount(), 0u);
    for (CObject* o : {a, b, c}) {
        o->Release(nullptr, &f.k.engine);
    }
}

CRenderGraphContext* g_held = nullptr;
void HoldFrame(CEngine*, CRenderGraphContext* context) {
    g_held = context;
}

TEST(RenderGraphContext, EndFrameWaitsForTheHolder) {
    S_ContextFixture f;
    f.context.CompleteFrame();
    f.context.CompleteFrame();
    EXPECT_EQ(f.context.m_commitCount, 1u) << "a frame commits once";

    // A thread context given while the renderer holds the frame: the holder's release frees it.
    f.context.AddRef();
    f.context.EndFrame(reinterpret_cast<CWorkerContext*>(&f), &f.k.engine);
    EXPECT_EQ(f.context.GetBusyWord() & kContextEndedBit, kContextEndedBit);
    EXPECT_FALSE(f.context.IsFree());
    f.context.Release();
    EXPECT_TRUE(f.context.IsFree());

    // Without a thread context the frame goes to the release hook.
    f.context.m_busy.store(kContextInUseBit);
    SetFrameReleaseHook(&HoldFrame);
    f.context.EndFrame(nullptr, &f.k.engine);
    SetFrameReleaseHook(nullptr);
    ASSERT_EQ(g_held, &f.context);
    EXPECT_FALSE(f.context.IsFree());
    g_held->Release();
    EXPECT_TRUE(f.context.IsFree());
}

} // namespace
} // namespace wexo::impl_qhgl

namespace wexo::impl_qhgl {
namespace {

// Counts what it makes and what comes back; a failing face answers null for textures or state objects.
class CTargetFactory final : public ITargetRecordFactory {
public:
    struct CObj final : qhgl::CResource {
        CTargetFactory* owner;
        explicit CObj(CTargetFactory* o) : owner(o) { SetReferenceCount(1); }
        void DeleteThis() override {
            ++owner->destroyed;
            delete this;
        }
    };
    qhgl::CResource* CreateTexture(CEngine*, std::uint32_t kind, std::uint32_t width, std::uint32_t height,
                                   std::uint32_t levels, std::uint32_t format0,
                                   std::uint32_t format1) override {
        lastTexture = {kind, width, height, levels, format0, format1};
        return failTexture ? nullptr : new CObj(this);
    }
    qhgl::CResource* CreateStateObject(CEngine*, std::uint32_t mode) override {
        lastMode = mode;
        return failState ? nullptr : new CObj(this);
    }
    void ReleaseDeferred(CEngine*, qhgl::CResource* object) override {
        ++deferred;
        object->Release();
    }
    std::array<std::uint32_t, 6> lastTexture{};
    std::uint32_t lastMode = 0;
    bool failTexture = false;
    bool failState = false;
    int destroyed = 0;
    int deferred = 0;
};

TEST(RenderGraphContext, TargetRecordsAreReusedEachFrameAndReleasedDeferred) {
    CTargetFactory factory;
    S_ContextFixture f;
    EXPECT_EQ(f.context.AcquireTargetRecord(&f.k.engine, 64, 32, 10, 11, 2, 0x37), nullptr)
        << "no factory installed";
    SetTargetRecordFactory(&factory);
    S_TARGET_RECORD* a = f.context.AcquireTargetRecord(&f.k.engine, 64, 32, 10, 11, 2, 0x37);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(factory.lastTexture, (std::array<std::uint32_t, 6>{2, 64, 32, 1, 10, 11}));
    EXPECT_EQ(factory.lastMode, 0x8007u) << "mode keeps its low four bits";
    S_TARGET_RECORD* b = f.context.AcquireTargetRecord(&f.k.engine, 64, 32, 10, 11, 2, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);

    f.context.EndFrame(nullptr, &f.k.engine);
    f.context.m_busy.store(kContextInUseBit);
    // The chain is handed out newest first the next frame, without making anything.
    EXPECT_EQ(f.context.AcquireTargetRecord(&f.k.engine, 64, 32, 10, 11, 2, 0), b);
    EXPECT_EQ(f.context.AcquireTargetRecord(&f.k.engine, 64, 32, 10, 11, 2, 0), a);

    // A half-made record leaves nothing behind.
    factory.failState = true;
    EXPECT_EQ(f.context.AcquireTargetRecord(&f.k.engine, 8, 8, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(factory.destroyed, 1) << "the texture made before the failing state object";
    factory.failState = false;
    factory.failTexture = true;
    EXPECT_EQ(f.context.AcquireTargetRecord(&f.k.engine, 8, 8, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(factory.destroyed, 2);

    f.context.RefreshPools(&f.k.engine);
    EXPECT_EQ(factory.deferred, 4) << "texture and state object of both records";
    EXPECT_EQ(factory.destroyed, 6);
    SetTargetRecordFactory(nullptr);
}

} // namespace
} // namespace wexo::impl_qhgl
