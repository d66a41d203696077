/*
 * Test doubles and a fixture for driving the Bullet physics world without a scene. TestOwner hands
 * back a matrix and name that tests set directly, and TestGeometrySource serves meshes built in
 * code by name while counting every read. CountingCallback checks that sub-step notifications come
 * in before/after pairs. PhysicsWorldFixture ties these together: it registers the geometry
 * source, opens the world, and keeps ownership of every item it creates so they go away while the
 * world still exists. ExpectNear compares vectors one component at a time.
 */
#pragma once

#include "core/NmlLogCapture.h"
#include "core/math/nMatrix4.h"
#include "physics/nBulletPhysicItem.h"
#include "physics/nBulletWorld.h"
#include "physics/nPhysicGeometrySource.h"
#include "physics/nPhysicMeshData.h"
#include "physics/nPhysicOwner.h"
#include "physics/nPhysicWorldCallback.h"
#include "platform/nstring/nString.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// Stands in for the scene item that owns a physics item (or carries a constraint).
class TestOwner : public nPhysicOwner
{
public:
    // Returns the member by reference, so a test that changes matrix changes what every later call
    // returns.
    const nMatrix4& GetPhysicWorldMatrix() override { return matrix; }
    // The pointer stays valid only until name is reassigned.
    const char* GetPhysicName() const override { return name.c_str(); }
    nMatrix4 matrix;
    std::string name;
};

// Geometries made in code, by name.
class TestGeometrySource : public nPhysicGeometrySource
{
public:
    // positions is a flat list of x, y, z triples, and each polygon lists vertex numbers, so index
    // i refers to positions 3i to 3i+2.
    struct Geometry
    {
        std::vector<float> positions;
        std::vector<std::vector<uint32_t>> polygons;
    };

    // Counts every call, misses included, and returns false for an unknown name without touching
    // out. It flattens the polygons into one size per polygon plus a single index array; a cube
    // gives six sizes of 4 and 24 indices.
    bool ReadGeometry(const nString& name, nPhysicMeshData& out) override
    {
        ++reads;
        auto found = geometries.find(name.GetText());
        if (found == geometries.end())
            return false;
        const Geometry& geometry = found->second;
        out.positions.Resize(static_cast<uint32_t>(geometry.positions.size()));
        for (size_t i = 0; i < geometry.positions.size(); ++i)
            *out.positions.At(static_cast<uint32_t>(i)) = geometry.positions[i];
        out.polygonSizes.Resize(static_cast<uint32_t>(geometry.polygons.size()));
        // The first pass sums the polygon lengths so polygonIndices is resized once before it is
        // filled.
        size_t indexCount = 0;
        for (const auto& polygon : geometry.polygons)
            indexCount += polygon.size();
        out.polygonIndices.Resize(static_cast<uint32_t>(indexCount));
        // next runs on across polygons, so each polygon's indices follow the previous one's.
        uint32_t next = 0;
        for (size_t i = 0; i < geometry.polygons.size(); ++i)
        {
            *out.polygonSizes.At(static_cast<uint32_t>(i)) =
                static_cast<uint32_t>(geometry.polygons[i].size());
            for (uint32_t index : geometry.polygons[i])
                *out.polygonIndices.At(next++) = index;
        }
        return true;
    }

    // An axis-aligned cube of the given size around the centre, as six quads.
    void AddCube(const char* name, float size, float cx = 0.0f, float cy = 0.0f, float cz = 0.0f)
    {
        Geometry cube;
        const float h = size / 2;
        // Bits 0, 1 and 2 of corner pick the +h side on x, y and z, so corner 5 sits at (+h, -h,
        // +h) around the centre.
        for (int corner = 0; corner < 8; ++corner)
        {
            cube.positions.push_back(cx + ((corner & 1) ? h : -h));
            cube.positions.push_back(cy + ((corner & 2) ? h : -h));
            cube.positions.push_back(cz + ((corner & 4) ? h : -h));
        }
        // Each quad uses the four corners that share one bit value; for example {0, 2, 3, 1} has
        // bit 2 clear and lies at z = -h.
        cube.polygons = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        // Replaces any geometry already stored under the same name.
        geometries[name] = cube;
    }

    std::map<std::string, Geometry> geometries;
    int reads = 0;
};

class CountingCallback : public nPhysicWorldCallback
{
public:
    // expectBefore starts true, so the first call must be a before call, and the call after it
    // must be an after call.
    void OnSubStep(float seconds, bool before) override
    {
        EXPECT_EQ(expectBefore, before) << "before and after must alternate";
        expectBefore = !before;
        (before ? befores : afters) += 1;
        lastSeconds = seconds;
    }

    int befores = 0;
    int afters = 0;
    bool expectBefore = true;
    float lastSeconds = 0.0f;
};

using PhysicsLog = NmlLogCapture;

// An open world with the test geometries; items made through it are deleted before it closes.
class PhysicsWorldFixture : public ::testing::Test
{
protected:
    // The geometry source is registered before Open so the world can already read meshes while it
    // opens.
    PhysicsWorldFixture() : world(nullptr)
    {
        world.SetGeometrySource(&geometries);
        world.Open();
    }
    // Clearing in the body deletes the items before any member, the world included, is destroyed.
    ~PhysicsWorldFixture() override { items.clear(); }

    nBulletPhysicItem* NewItem(int32_t mode, TestOwner* owner = nullptr)
    {
        // Takes ownership of the item; the cast assumes the world creates nBulletPhysicItem
        // objects.
        items.emplace_back(static_cast<nBulletPhysicItem*>(world.NewItem()));
        nBulletPhysicItem* item = items.back().get();
        item->SetMode(mode);
        item->SetOwner(owner);
        return item;
    }

    // Fills in a box shape's primitive, mass and offset in one call; position defaults to the zero
    // vector.
    static nPhysicShape* AddBox(nPhysicItem* item, const nVector& size, float mass,
                                const nVector& position = nVector())
    {
        nPhysicShape* shape = item->AddShape();
        shape->SetPrimitive(PhysicShapeBox, size);
        shape->mass = mass;
        shape->position = position;
        return shape;
    }

    TestGeometrySource geometries;
    nBulletWorld world;
    std::vector<std::unique_ptr<nBulletPhysicItem>> items;
};

inline void ExpectNear(const nVector& expected, const nVector& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}
