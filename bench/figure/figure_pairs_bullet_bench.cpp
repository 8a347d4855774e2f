// The same box-box and capsule-capsule contact pairs answered by Bullet (Debian's libbullet-dev): its
// box-box detector, and its convex-convex algorithm with the capsule-capsule shortcut taken through the
// collision dispatcher as a world would. Built only when the library is installed.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

#include <random>
#include <vector>

#include "bench/figure/figure_pair_scenes.h"

namespace {

using qhgl::bench::kPairs;

btVector3 ToBt(const qhgl::S_VECTOR4& v) {
    return btVector3(v.x, v.y, v.z);
}

// Counts the contacts Bullet reports.
struct S_COUNTING_RESULT final : btDiscreteCollisionDetectorInterface::Result {
    void setShapeIdentifiersA(int, int) override {}
    void setShapeIdentifiersB(int, int) override {}
    void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override {
        count += depth < 0 ? 1 : 0;
    }
    int count = 0;
};

void BM_BulletBoxBoxContacts(benchmark::State& state) {
    std::mt19937 rng(7);
    const auto boxes = qhgl::bench::RandomBoxes(&rng);
    std::vector<btBoxShape> shapes;
    std::vector<btTransform> places;
    shapes.reserve(boxes.size());
    for (const auto& b : boxes) {
        shapes.emplace_back(ToBt(b.halfExtents));
        shapes.back().setMargin(0);
        // The box axes are the basis columns.
        const btMatrix3x3 basis(b.axis[0].x, b.axis[1].x, b.axis[2].x, b.axis[0].y, b.axis[1].y, b.axis[2].y,
                                b.axis[0].z, b.axis[1].z, b.axis[2].z);
        places.emplace_back(basis, ToBt(b.centre));
    }
    int i = 0;
    for (auto _ : state) {
        btBoxBoxDetector detector(&shapes[2 * i], &shapes[2 * i + 1]);
        btDiscreteCollisionDetectorInterface::ClosestPointInput input;
        input.m_transformA = places[2 * i];
        input.m_transformB = places[2 * i + 1];
        S_COUNTING_RESULT result;
        detector.getClosestPoints(input, result, nullptr);
        benchmark::DoNotOptimize(result.count);
        i = (i + 1) % kPairs;
    }
    state.counters["pairs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BulletBoxBoxContacts);

void BM_BulletCapsuleCapsuleContacts(benchmark::State& state) {
    std::mt19937 rng(11);
    const auto caps = qhgl::bench::RandomCapsules(&rng);
    std::vector<btTransform> places;
    for (const auto& c : caps) {
        // Bullet's capsules lie along their local y axis.
        const btVector3 y = ToBt(c.axis);
        btVector3 x, z;
        btPlaneSpace1(y, x, z);
        z = x.cross(y);
        const btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
        places.emplace_back(basis, ToBt(c.centre));
    }
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btCapsuleShape shapeA(caps[0].radius, 2 * caps[0].halfLength),
        shapeB(caps[0].radius, 2 * caps[0].halfLength);
    btCollisionObject objectA, objectB;
    objectA.setCollisionShape(&shapeA);
    objectB.setCollisionShape(&shapeB);
    btTransform placeA = places[0], placeB = places[1];
    const btCollisionObjectWrapper wrapA(nullptr, &shapeA, &objectA, placeA, -1, -1);
    const btCollisionObjectWrapper wrapB(nullptr, &shapeB, &objectB, placeB, -1, -1);
    btCollisionAlgorithm* algorithm =
        dispatcher.findAlgorithm(&wrapA, &wrapB, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    btManifoldResult result(&wrapA, &wrapB);
    btDispatcherInfo info;
    int i = 0;
    for (auto _ : state) {
        placeA = places[2 * i];
        placeB = places[2 * i + 1];
        algorithm->processCollision(&wrapA, &wrapB, info, &result);
        btPersistentManifold* manifold = result.getPersistentManifold();
        benchmark::DoNotOptimize(manifold);
        if (manifold != nullptr) {
            benchmark::DoNotOptimize(manifold->getNumContacts());
            // Each pair on its own, as ours answers it: no points kept from the pair before.
            manifold->clearManifold();
        }
        i = (i + 1) % kPairs;
    }
    state.counters["pairs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    algorithm->~btCollisionAlgorithm();
    dispatcher.freeCollisionAlgorithm(algorithm);
}
BENCHMARK(BM_BulletCapsuleCapsuleContacts);

} // namespace
