// A scene for the game-object binding tests: a manual clock, an engine core
// drawing through a recording GL table, and game objects made in its scene.
#pragma once

#include "gamescene/GameObject.h"

#include "basic/NxPlatform.h"
#include "core/NxCore.h"
#include "gl/NxGLGraphics.h"
#include "gl/NxGlRecorder.h"
#include "platform/Clock.h"
#include "scene/NxAnimatable.h"
#include "scene/NxScene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace ClientTest
{
class GameObjectScene
{
public:
    GameObjectScene() : m_source(m_clock), m_core(nullptr, &m_gl, nullptr, nullptr)
    {
        Nx::ResetClock();
        Nx::UpdateClock();
    }
    GameObjectScene(const GameObjectScene&) = delete;
    GameObjectScene& operator=(const GameObjectScene&) = delete;

    // A game object on a new node of the scene named by its id.
    std::unique_ptr<GameObject> Make(int32_t iID, int32_t iType)
    {
        Nx::Object* pNode =
            m_core.GetScene()->CreateChild(Nx::String(Nx::CLASS_ANIMATABLE), std::to_string(iID).c_str());
        EXPECT_NE(nullptr, pNode);
        return std::unique_ptr<GameObject>(
            new GameObject(iID, iType, static_cast<Nx::Animatable*>(pNode), nullptr));
    }
    Nx::Scene* GetScene() { return m_core.GetScene(); }

private:
    plat::ManualClock m_clock;
    plat::ScopedClockSource m_source;
    Nx::GlRecorder m_recorder;
    Nx::GLGraphics m_gl;
    Nx::Core m_core;
};
} // namespace ClientTest
