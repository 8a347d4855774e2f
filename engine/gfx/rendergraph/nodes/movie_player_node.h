// The "Player" node: plays the movie a view's camera names into a video texture object, steps the movie
// player through play, pause, resume and replay, and copies the picture into the camera's capture target.
#pragma once

#include <cstdint>

#include "engine/gfx/rendergraph/render_graph_node.h"
#include "engine/gfx/rendergraph/render_graph_renderer.h"

namespace wexo::impl_qhgl {

// "VideoFrames": no movie, pause without replay, no replay.
constexpr std::int32_t kVideoFramesNone = -2;
constexpr std::int32_t kVideoFramesPause = -3;
constexpr std::int32_t kVideoFramesNoReplay = -4;

// The header a movie is opened with: "SV1G", "0000", 32, 24, 0, 1, width, height.
void WriteMovieHeader(const S_MOVIE_RECORD& movie, std::uint32_t (&words)[8]);

class CMoviePlayerNode final : public CRenderGraphNode {
public:
    CMoviePlayerNode(CObject* videoTexture, CObject* view, std::uint32_t viewWord)
        : m_videoTexture(videoTexture), m_view(view), m_viewWord(viewWord) {}
    ResultWord Prepare(CWorkerContext* context, CEngine* engine, bool* failed) override;
    bool Execute(CEngine* engine, std::uint32_t frameNumber, CRenderGraphFrameContext* context) override;
    void OnDeviceReset(CEngine* engine) override;
    void ReleaseNodeReferences(CEngine* engine) override;

    IRenderGraphMoviePlayer* GetPlayer() const { return m_player; }

private:
    void StopPlayer(CRenderGraphRenderer* renderer);
    std::uint32_t Step(CEngine* engine, CRenderGraphRenderer& renderer,
                       const CRenderGraphFrameContext& context);
    void CopyToCaptureTarget(CEngine* engine, std::uint32_t frameNumber, CRenderGraphRenderer& renderer,
                             CRenderGraphFrameContext* context, std::uint32_t captureHash);

    CObject* m_videoTexture;
    CObject* m_view;
    IRenderGraphMoviePlayer* m_player = nullptr;
    CObject* m_captureTarget = nullptr;
    std::uint32_t m_captureHash = 0;
    const S_MOVIE_RECORD* m_movie = nullptr;
    float m_previousTime = 0.0f;
    bool m_shownByRenderer = false; // the renderer's movie hook shows the picture itself
    std::uint32_t m_viewWord;
};

class CMoviePlayerTypeInfo final : public CRenderGraphNodeTypeInfo {
public:
    CMoviePlayerTypeInfo();
    CRenderGraphNode* CreateRenderNode(CEngine* engine, const CParameterList* list) override;
};

} // namespace wexo::impl_qhgl
