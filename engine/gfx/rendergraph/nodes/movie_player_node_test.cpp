// The movie player node's state machine against a scripted player.
#include "engine/gfx/rendergraph/nodes/movie_player_node.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/rendergraph/render_graph_test_support.h"
#include "testing/rendergraph/render_graph_writer.h"

namespace wexo::impl_qhgl {
namespace {

namespace t = qhgl::test;

class CScriptedPlayer final : public IRenderGraphMoviePlayer {
public:
    bool GetStatus(std::uint32_t* state) override {
        *state = m_state;
        return true;
    }
    void WaitForStateChange() override {}
    bool Open(const void* header, std::uint32_t bytes, const char* name) override {
        std::memcpy(m_header, header, std::min<std::uint32_t>(bytes, sizeof m_header));
        m_log.push_back(std::string("open:") + name);
        m_state = E_STOPPED;
        return true;
    }
    void Close() override { m_log.push_back("close"); }
    bool Play(std::uint64_t position, std::int32_t loops) override {
        m_log.push_back("play:" + std::to_string(position) + ":" + std::to_string(loops));
        m_state = E_PLAYING;
        return true;
    }
    void Pause() override {
        m_log.push_back("pause");
        m_state = E_PAUSED;
    }
    void Resume() override {
        m_log.push_back("resume");
        m_state = E_PLAYING;
    }
    void Stop() override {
        m_log.push_back("stop");
        m_state = E_STOPPED;
    }
    void ClearFlagByte() override { m_log.push_back("clear-flag"); }
    void Release() override { m_log.push_back("release"); }
    std::uint32_t m_state = E_CLOSED;
    std::uint32_t m_header[8] = {};
    std::vector<std::string> m_log;
};

class CMovieRenderer final : public CRenderGraphRenderer {
public:
    IRenderGraphMoviePlayer* CreateMoviePlayer(const std::uint8_t (&parameters)[6]) override {
        m_parameters.assign(parameters, parameters + 6);
        return m_available ? &m_player : nullptr;
    }
    CScriptedPlayer m_player;
    bool m_available = true;
    std::vector<std::uint8_t> m_parameters;
};

class CVideoAccess final : public IRenderGraphObjectAccess {
public:
    std::uint32_t GetSurfaceCount(CObject*) override { return 0; }
    qhgl::CRenderTarget* GetSurface(CEngine*, CRenderGraphRenderer*, CObject*, std::uint32_t,
                                    float) override {
        return nullptr;
    }
    const qhgl::S_TEXTURE* GetTexture(CEngine*, CObject*, std::uint32_t, CRenderGraphFrameContext*) override {
        return nullptr;
    }
    void SetVideoSource(CObject*, IRenderGraphMoviePlayer* player) override { m_source = player; }
    IRenderGraphMoviePlayer* m_source = nullptr;
};

class CMovieView final : public t::CTestRenderGraphView {
public:
    const S_MOVIE_RECORD* GetMovie() const override { return m_movie; }
    const S_MOVIE_RECORD* m_movie = nullptr;
};

TEST(MoviePlayerNode, PlaysPausesResumesReplaysAndStops) {
    t::CRenderGraphEngine engine;
    ASSERT_TRUE(engine.Open(
        std::filesystem::path(::testing::TempDir()) / ("rgraph_movie_" + std::to_string(::getpid())), {}));
    ASSERT_NE(engine.AddNamedObject(0x7E0u), nullptr);
    ASSERT_NE(engine.AddNamedObject(0x71Eu), nullptr);
    CMovieRenderer renderer;
    CVideoAccess access;
    renderer.SetObjectAccess(&access);
    engine.Engine().SetRenderer(&renderer);
    CMoviePlayerTypeInfo info;
    const std::vector<t::S_STORED_VALUE> values = {t::U32Value("VideoTextureObjectNameHash", 0x7E0u),
                                                   t::U32Value("ViewObjectNameHash", 0x71Eu)};
    std::vector<S_PARAMETER_RECORD> records;
    for (const auto& v : values)
        records.push_back(S_PARAMETER_RECORD{v.typeCode, v.nameHash, nullptr, 0, v.bytes.data()});
    const CParameterList list{static_cast<std::uint32_t>(records.size()), records.data()};
    CRenderGraphNode* node = info.CreateRenderNode(&engine.Engine(), &list);
    ASSERT_NE(node, nullptr);
    const CParameterList missing{1, records.data()};
    EXPECT_EQ(info.CreateRenderNode(&engine.Engine(), &missing), nullptr) << "the view object is required";

    CMovieView view;
    const S_MOVIE_RECORD movie{"movie/opening.usm", 1280, 720};
    view.m_movie = &movie;
    CRenderGraphFrameContext context;
    context.ViewSlots[0] = &view;
    auto frame = [&](float time) {
        context.FrameTime = time;
        EXPECT_FALSE(node->Execute(&engine.Engine(), 1, &context));
        return renderer.MovieState;
    };
    EXPECT_EQ(frame(1.0f), 2u);
    EXPECT_EQ(renderer.m_parameters, (std::vector<std::uint8_t>{1, 0, 2, 2, 1, 1}));
    EXPECT_EQ(renderer.m_player.m_header[0], 0x47315653u);
    EXPECT_EQ(renderer.m_player.m_header[6], 1280u);
    EXPECT_EQ(renderer.m_player.m_log, (std::vector<std::string>{"open:movie/opening.usm", "play:0:-1"}));
    EXPECT_EQ(access.m_source, &renderer.m_player);
    EXPECT_EQ(frame(2.0f), 2u);
    EXPECT_EQ(frame(2.0f), 4u) << "an unchanged frame time pauses";
    EXPECT_EQ(frame(3.0f), 2u) << "a new time resumes";
    renderer.m_player.m_state = IRenderGraphMoviePlayer::E_STOPPED; // the movie ended
    EXPECT_EQ(frame(4.0f), 2u) << "replayed from the start";
    renderer.m_player.m_state = IRenderGraphMoviePlayer::E_STOPPED;
    view.m_parameters[TypeHash("VideoFrames")] = static_cast<float>(kVideoFramesNoReplay);
    EXPECT_EQ(frame(5.0f), 6u) << "no replay";
    view.m_parameters[TypeHash("VideoFrames")] = static_cast<float>(kVideoFramesNone);
    renderer.m_player.m_log.clear();
    EXPECT_EQ(frame(6.0f), 0u);
    EXPECT_EQ(renderer.m_player.m_log, (std::vector<std::string>{"stop", "close", "release"}));
    EXPECT_EQ(access.m_source, nullptr) << "the video texture shows its own texture again";
    EXPECT_FALSE(node->Execute(&engine.Engine(), 1, nullptr));
    EXPECT_EQ(renderer.MovieState, 0u);

    view.m_parameters.clear();
    renderer.m_available = false;
    EXPECT_EQ(frame(7.0f), 0u) << "no movie system";
    CRenderGraphNodeTypeInfo::DestroyNode(&engine.Engine(), node);
    engine.Engine().SetRenderer(nullptr);
}

} // namespace
} // namespace wexo::impl_qhgl
