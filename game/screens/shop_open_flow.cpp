// The shop opening flow's states.
#include "game/screens/shop_open_flow.h"

#include "game/screens/screen_manager.h"

bool IShopFlowWorld::IsTransitionIdle() {
    return !IsScreenTransitionRunning();
}
void IShopFlowWorld::StartWipe() {
    (void)StartWipeOut(4, -2);
}
bool IShopFlowWorld::IsWipeFinished() {
    return ::IsWipeFinished();
}
void IShopFlowWorld::EndTransition() {
    (void)EndScreenTransitionDefault();
}

namespace {
IShopFlowWorld g_neutralShopWorld;
} // namespace

IShopFlowWorld* CShopOpenFlow::World() {
    return m_world ? m_world : &g_neutralShopWorld;
}

void CShopOpenFlow::Reset() {
    m_pauseLength = 90.0f;
    m_active = 0;
    m_raise = 0;
    m_state = -1;
}

void CShopOpenFlow::Start(int32_t shopId, int32_t amount) {
    uint32_t flags = 0;
    if (shopId < 0 || shopId > 255 || m_active || !World()->GetShopRowFlags(shopId, &flags)) {
        return;
    }
    if (amount > 0) {
        m_raise = static_cast<uint32_t>(amount);
    }
    m_active = 1;
    m_shopId = shopId;
    m_rowFlags = flags;
    m_state = Wipes() ? 0 : 4;
}

bool CShopOpenFlow::IsShopScreenOpen() {
    return World()->IsCampGroupLoaded() && World()->IsShopScreenOpen();
}

void CShopOpenFlow::Finish() {
    m_active = 0;
    m_state = -1;
    m_shopId = -1;
}

void CShopOpenFlow::Update() {
    IShopFlowWorld* world = World();
    switch (m_state) {
    case 0:
        (void)world->SetEnvironmentBit(2, 52);
        if (world->IsTransitionIdle()) {
            world->StartWipe();
        }
        m_state = 1;
        break;
    case 1:
        if (world->IsWipeFinished()) {
            HidePlayer();
            m_state = 2;
        }
        break;
    case 2:
        world->EndTransition();
        m_state = 3;
        break;
    case 3: {
        if (world->GetScenarioStage() < 3) {
            break;
        }
        if (m_raise != 0) {
            const uint32_t sum = world->GetPercentage() + (m_raise & 0xFF);
            world->SetPercentage(static_cast<uint8_t>(sum > 100 ? 100 : sum));
            m_raise = 0;
            m_timer = m_pauseLength;
            break;
        }
        if (!world->IsCampGroupLoaded() || world->IsInterviewIdle()) {
            m_timer -= world->GetFrameInterval();
            if (m_timer <= 0.0f) {
                m_timer = 0.0f;
                m_state = 4;
            }
        }
        break;
    }
    case 4:
        if (world->IsCampGroupLoaded() && !world->IsShopScreenOpen()) {
            world->OpenShopScreen(m_shopId);
        }
        m_raise = 0;
        m_state = 5;
        break;
    case 5:
        if (!world->IsShopScreenOpen() && world->IsWipeFinished()) {
            m_state = Wipes() ? 6 : 9;
        }
        break;
    case 6:
        if (world->IsTransitionIdle()) {
            world->StartWipe();
        }
        m_state = 7;
        break;
    case 7:
        if (world->IsWipeFinished()) {
            ShowPlayer();
            m_state = 8;
        }
        break;
    case 8:
        world->EndTransition();
        m_state = 9;
        break;
    case 9:
        if (world->IsWipeFinished()) {
            Finish();
            (void)world->SetEnvironmentBit(1, 52);
        }
        break;
    default:
        Finish();
        break;
    }
}
