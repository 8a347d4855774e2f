// Test support of the collision library: a manager fixture, shape factories and a small task group.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/system.h"
#include "engine/core/thread.h"
#include "engine/physics/collision/collision_object_manager.h"
#include "engine/physics/collision/collision_world.h"
#include "engine/physics/collision/heightfield_builder.h"
#include "engine/physics/collision/internal/collision_math.h"
#include "testing/figure/figure_image_writer.h"

namespace qhgl::testsupport {

using coll::V4;

// Runs the submitted tasks on a few threads when WaitAll is called.
class CTestTaskGroup final : public ITaskGroup {
public:
    explicit CTestTaskGroup(unsigned threads = 4) : m_threads(threads) {}
    void Begin(u32 taskCount) override {
        m_tasks.clear();
        m_tasks.reserve(taskCount);
        ++m_begins;
    }
    void Submit(CTask* task) override { m_tasks.push_back(task); }
    void WaitAll() override {
        std::atomic<size_t> next{0};
        auto worker = [&]() {
            for (size_t i = next.fetch_add(1); i < m_tasks.size(); i = next.fetch_add(1)) {
                m_tasks[i]->Run();
            }
        };
        std::vector<std::thread> pool;
        for (unsigned t = 1; t < m_threads; ++t) {
            pool.emplace_back(worker);
        }
        worker();
        for (auto& t : pool) {
            t.join();
        }
        m_lastCount = m_tasks.size();
        m_tasks.clear();
    }
    size_t m_lastCount = 0;
    int m_begins = 0;

private:
    unsigned m_threads;
    std::vector<CTask*> m_tasks;
};

class CollisionFixture : public ::testing::Test {
public:
    void SetUp() override { CreateManager(512, false); }
    void TearDown() override {
        if (m_manager != nullptr) {
            m_manager->Release();
        }
        ASSERT_FALSE(HasCollisionObjectManager());
    }
    void CreateManager(u64 itemsPerBlock, bool parallel) {
        m_manager = CreateCollisionObjectManager(nullptr, 4, nullptr, itemsPerBlock, parallel, nullptr);
        ASSERT_NE(m_manager, nullptr);
    }

    CCollisionObject* Box(const S_VECTOR4& c, const S_VECTOR4& half) {
        S_BOX_DESC d{c, {V4(1, 0, 0), V4(0, 1, 0), V4(0, 0, 1)}, half};
        return m_manager->CreateBox(&d);
    }
    CCollisionObject* Sphere(const S_VECTOR4& c, float r) {
        S_SPHERE_DESC d{c, V4(r, 0, 0)};
        return m_manager->CreateSphere(&d);
    }
    CCollisionObject* Cylinder(const S_VECTOR4& c, const S_VECTOR4& axis, float half, float r) {
        S_AXIS_SHAPE_DESC d{c, axis, V4(half, r, 0)};
        return m_manager->CreateCylinder(&d);
    }
    CCollisionObject* Capsule(const S_VECTOR4& c, const S_VECTOR4& axis, float half, float r) {
        S_AXIS_SHAPE_DESC d{c, axis, V4(half, r, 0)};
        return m_manager->CreateCapsule(&d);
    }
    CCollisionObject* Triangle(const S_VECTOR4& a, const S_VECTOR4& b, const S_VECTOR4& c) {
        S_TRIANGLE_DESC d{{a, b, c}, V4(0, 0, 0)};
        return m_manager->CreateTriangle(&d);
    }
    // Cube hull of half-size h, moved to c.
    CCollisionObject* Hull(const S_VECTOR4& c, float h) {
        std::vector<S_VECTOR4> v;
        std::vector<qhgl::test::S_WRITER_TRIANGLE> f;
        qhgl::test::MakeBoxGeometry(h, h, h, &v, &f);
        const auto image = qhgl::test::WriteConvexHullImage(v, f);
        CCollisionHullData* data = m_manager->LoadConvexHullData(image.data(), image.size());
        if (data == nullptr) {
            return nullptr;
        }
        CCollisionObject* object = m_manager->CreateConvexHullFromData(data);
        data->Release();
        if (object != nullptr) {
            object->SetPosition(&c);
        }
        return object;
    }
    // Closed box mesh of half-size h, moved to c.
    CCollisionObject* Mesh(const S_VECTOR4& c, float h) {
        std::vector<S_VECTOR4> v;
        std::vector<qhgl::test::S_WRITER_TRIANGLE> f;
        qhgl::test::MakeBoxGeometry(h, h, h, &v, &f);
        const auto image = qhgl::test::WriteTriangleMeshImage(v, f);
        CCollisionMeshData* data = m_manager->LoadTriangleMeshData(image.data(), image.size());
        if (data == nullptr) {
            return nullptr;
        }
        CCollisionObject* object = m_manager->CreateTriangleMeshFromData(data);
        data->Release();
        if (object != nullptr) {
            object->SetPosition(&c);
        }
        return object;
    }
    // Flat heightfield of n x n samples (cell size `cell`) at height y, its low corner at the origin.
    CCollisionObject* Heightfield(int n, float cell, float y) {
        std::vector<float> heights(static_cast<size_t>(n) * n, y);
        heights[0] = y - 0.5f; // a range keeps the quantisation defined
        S_HEIGHTFIELD_DESCRIPTION desc{n, n, cell, heights.data(), false};
        CCollisionHeightfieldData* data = m_manager->BuildHeightfieldData(&desc);
        if (data == nullptr) {
            return nullptr;
        }
        CCollisionObject* object = m_manager->CreateHeightfieldFromData(data);
        data->Release();
        return object;
    }

    CCollisionObjectManager* m_manager = nullptr;
};

} // namespace qhgl::testsupport
