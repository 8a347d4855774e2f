// The movie player node.
#include "engine/gfx/rendergraph/nodes/movie_player_node.h"

#include "engine/gfx/device/graphics_device.h"
#include "engine/gfx/device/render_target.h"
#include "engine/gfx/device/texture.h"

namespace wexo::impl_qhgl {

namespace {
constexpr std::uint32_t kVideoFramesHash = TypeHash("VideoFrames");
constexpr std::uint32_t kFrameCaptureTargetHash = TypeHash("FrameCaptureTarget");
constexpr std::uint32_t kSelectedObjectsVisiblityFlagHash = TypeHash("SelectedObjectsVisiblityFlag");
} // namespace

void WriteMovieHeader(const S_MOVIE_RECORD& movie, std::uint32_t (&words)[8]) {
    const std::uint32_t header[8] = {0x47315653u, 0x30303030u, 32, 24, 0, 1, movie.width, movie.height};
    std::copy(header, header + 8, words);
}

ResultWord CMoviePlayerNode::Prepare(CWorkerContext*, CEngine* engine, bool*) {
    return MakeResult(PrepareNodeObjects(engine, &m_videoTexture, 1));
}

void CMoviePlayerNode::StopPlayer(CRenderGraphRenderer* renderer) {
    if (m_player == nullptr) {
        return;
    }
    m_player->WaitForStateChange();
    m_player->Stop();
    m_player->WaitForStateChange();
    m_player->Close();
    m_player->WaitForStateChange();
    // The GPU must be done with the movie picture before the player goes.
    if (qhgl::CGraphicsDevice* device = renderer != nullptr ? renderer->GetDevice() : nullptr) {
        device->WaitForFence(device->IssueFence());
    }
    m_player->Release();
    m_player = nullptr;
}

std::uint32_t CMoviePlayerNode::Step(CEngine*, CRenderGraphRenderer& renderer,
                                     const CRenderGraphFrameContext& context) {
    const IRenderGraphView* view = context.GetView(GetViewSlot(&renderer, m_viewWord));
    const auto frames =
        view != nullptr ? static_cast<std::int32_t>(view->GetCameraParameter(kVideoFramesHash)) : 0;
    const S_MOVIE_RECORD* movie = view != nullptr && frames != kVideoFramesNone ? view->GetMovie() : nullptr;
    const bool pause = frames == kVideoFramesPause;
    const bool noReplay = frames == kVideoFramesPause || frames == kVideoFramesNoReplay;
    if (movie != m_movie) {
        if (m_movie != nullptr) {
            StopPlayer(&renderer);
        }
        m_movie = movie;
    }
    IRenderGraphObjectAccess* access = renderer.GetObjectAccess();
    if (access != nullptr) {
        access->SetVideoSource(m_videoTexture, nullptr);
    }
    m_shownByRenderer = false;
    if (m_movie == nullptr) {
        return 0;
    }
    if (m_player == nullptr) {
        const std::uint8_t parameters[6] = {1, 0, 2, 2, 1, 1};
        m_player = renderer.CreateMoviePlayer(parameters);
        if (m_player == nullptr) {
            return 0;
        }
        if (context.ViewSettings != nullptr &&
            (context.ViewSettings->GetFlagWord(kSelectedObjectsVisiblityFlagHash) & (1u << 12)) != 0) {
            m_player->ClearFlagByte();
        }
    }
    std::uint32_t state = 0;
    if (!m_player->GetStatus(&state)) {
        return 0;
    }
    m_shownByRenderer = renderer.OnMovieStatus(m_player, state);
    const float time = context.FrameTime;
    const float previous = m_previousTime;
    m_previousTime = time;
    const auto show = [&] {
        if (access != nullptr) {
            access->SetVideoSource(m_videoTexture, m_player);
        }
    };
    switch (state) {
    case IRenderGraphMoviePlayer::E_CLOSED: {
        std::uint32_t header[8];
        WriteMovieHeader(*m_movie, header);
        if (m_player->Open(header, sizeof header, m_movie->fileName)) {
            m_player->WaitForStateChange();
            if (m_player->Play(0, -1)) {
                m_player->WaitForStateChange();
                show();
                state = IRenderGraphMoviePlayer::E_PLAYING;
            }
        }
        break;
    }
    case IRenderGraphMoviePlayer::E_PLAYING:
        if (time == previous || pause) {
            m_player->Pause();
            m_player->WaitForStateChange();
            state = IRenderGraphMoviePlayer::E_PAUSED;
        }
        show();
        break;
    case IRenderGraphMoviePlayer::E_PAUSED:
        if (!(time == previous || pause)) {
            m_player->Resume();
            m_player->WaitForStateChange();
            state = IRenderGraphMoviePlayer::E_PLAYING;
        }
        show();
        break;
    case IRenderGraphMoviePlayer::E_STOPPED:
        if (!noReplay && m_player->Play(0, -1)) {
            m_player->WaitForStateChange();
            show();
            state = IRenderGraphMoviePlayer::E_PLAYING;
        }
        break;
    default:
        break;
    }
    return state;
}

void CMoviePlayerNode::CopyToCaptureTarget(CEngine* engine, std::uint32_t frameNumber,
                                           CRenderGraphRenderer& renderer, CRenderGraphFrameContext* context,
                                           std::uint32_t captureHash) {
    IRenderGraphObjectAccess* access = renderer.GetObjectAccess();
    qhgl::CGraphicsDevice* device = renderer.GetDevice();
    if (access == nullptr || device == nullptr) {
        return;
    }
    if (m_captureTarget != nullptr && m_captureHash != captureHash) {
        ReleaseNodeObject(engine, m_captureTarget);
        m_captureTarget = nullptr;
    }
    if (m_captureTarget == nullptr && captureHash != 0) {
        m_captureTarget = ResolveNodeObject(engine, captureHash);
        if (m_captureTarget != nullptr && !access->IsRenderTargetTexture(m_captureTarget)) {
            ReleaseNodeObject(engine, m_captureTarget);
            m_captureTarget = nullptr;
        }
        m_captureHash = captureHash;
    }
    if (m_captureTarget == nullptr || m_captureTarget->m_instance == nullptr) {
        return;
    }
    qhgl::CRenderTarget* surface =
        access->GetSurface(engine, &renderer, m_captureTarget, 0, context->GetViewResolutionScale(0));
    if (surface == nullptr || !device->PushRenderTargets(&surface, 1, true, 0, 0)) {
        return;
    }
    renderer.SetColorTargetWriteState(0x0100000000000000ull);
    if (renderer.Begin2D()) {
        qhgl::CmdSetTextureAndSampler(device, 4, 0,
                                      access->GetTexture(engine, m_videoTexture, frameNumber, context));
        device->Set2DVertexFormat(3, nullptr);
        const qhgl::s32 rect[4] = {0, 0, surface->m_width, surface->m_height};
        const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        device->StretchRectInt(rect, uv, 0xFFFFFFFFu, 1.0f);
        qhgl::CmdSetTextureAndSampler(device, 4, 0, nullptr);
        renderer.End2D();
    }
    device->PopRenderTargets(0);
}

bool CMoviePlayerNode::Execute(CEngine* engine, std::uint32_t frameNumber,
                               CRenderGraphFrameContext* context) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    if (renderer == nullptr) {
        return false;
    }
    if (context == nullptr) {
        renderer->MovieState = 0;
        return false;
    }
    const std::uint32_t state = Step(engine, *renderer, *context);
    if (m_player != nullptr) {
        IRenderGraphObjectAccess* access = renderer->GetObjectAccess();
        const bool skip =
            m_shownByRenderer && access != nullptr && access->GetTextureLevelCount(m_videoTexture) <= 1;
        const IRenderGraphView* view = context->GetView(GetViewSlot(renderer, m_viewWord));
        const std::uint32_t capture =
            view != nullptr ? view->GetCameraParameterElement(kFrameCaptureTargetHash, 0) : 0;
        if (!skip && capture != 0) {
            CopyToCaptureTarget(engine, frameNumber, *renderer, context, capture);
        }
    }
    renderer->MovieState = state;
    return false;
}

void CMoviePlayerNode::OnDeviceReset(CEngine* engine) {
    ReleaseNodeObject(engine, m_captureTarget);
    m_captureTarget = nullptr;
    m_captureHash = 0;
}

void CMoviePlayerNode::ReleaseNodeReferences(CEngine* engine) {
    CRenderGraphRenderer* renderer = GetRenderGraphRenderer(engine);
    ReleaseNodeObject(engine, m_view);
    StopPlayer(renderer);
    if (renderer != nullptr && renderer->GetObjectAccess() != nullptr) {
        renderer->GetObjectAccess()->SetVideoSource(m_videoTexture, nullptr);
    }
    ReleaseNodeObject(engine, m_videoTexture);
    OnDeviceReset(engine);
}

namespace {
constexpr S_RENDER_NODE_PROPERTY kPlayerProperties[] = {
    {MakePropertyTypeCode(E_PROPERTY_U32, 1), "VideoTextureObjectNameHash"},
    {MakePropertyTypeCode(E_PROPERTY_U32, 1), "ViewObjectNameHash"},
    {MakePropertyTypeCode(E_PROPERTY_U8, 1), "ViewID"},
};
} // namespace

CMoviePlayerTypeInfo::CMoviePlayerTypeInfo()
    : CRenderGraphNodeTypeInfo(GetRenderNodeKind(E_RENDER_NODE_PLAYER), kPlayerProperties, 3) {}

CRenderGraphNode* CMoviePlayerTypeInfo::CreateRenderNode(CEngine* engine, const CParameterList* list) {
    std::uint32_t videoHash = 0;
    std::uint32_t viewHash = 0;
    std::uint8_t viewId = 0;
    void* destinations[] = {&videoHash, &viewHash, &viewId};
    const std::uint32_t sizes[] = {4, 4, 1};
    ReadParameters(destinations, sizes, 3, list);
    CObject* video = ResolveNodeObject(engine, videoHash);
    CObject* view = ResolveNodeObject(engine, viewHash);
    CMoviePlayerNode* node =
        video != nullptr && view != nullptr
            ? AllocateNode<CMoviePlayerNode>(engine, 0, video, view, PackViewWord(viewId, false))
            : nullptr;
    if (node == nullptr) {
        ReleaseNodeObject(engine, video);
        ReleaseNodeObject(engine, view);
    }
    return node;
}

} // namespace wexo::impl_qhgl
