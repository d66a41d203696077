/*
 * Checks BuildTriangleLists, which turns an nGeometry of polygons into an nTrilistArray. Each list
 * holds indexed triangles, vertices, UV sets, per-vertex skin slots and a bone map. The fixture
 * builds geometry with the GeometryFixture helpers and skins it with SkinPolygons. It keeps the
 * latest array alive in built, so the list pointers from ListsOf stay valid. The tests trace the
 * rules that split geometry into lists: one material per list, a bone map of at most
 * nTrilist::BoneLimit that closes at twelve bones, and vertex and triangle limits. They also check
 * the fan order of triangles and how the lists' streams pack through nGPUVertexLayout.
 */
#include "geometry/GeometryTestSupport.h"

#include "geometry/nMaterial.h"
#include "render/gl/nGPUVertexLayout.h"
#include "render/gl/nTrilist.h"

#include <cmath>
#include <set>

namespace
{
using BoneSet = std::vector<uint16_t>;

class TrilistTest : public GeometryFixture
{
protected:
    // Each test starts from a fresh geometry held through nSharedPtr; tests that loop assign a new
    // one for each case.
    TrilistTest() : geometry(new nGeometry(&engine)) {}

    // Every vertex gets bones from the set of its polygon, four at a time around the set, with
    // equal weights; vertices must not be shared between polygons.
    void SkinPolygons(const std::vector<BoneSet>& bonesOfPolygon, uint32_t boneCount)
    {
        // Weights are sized to the vertex count and written through each polygon's bindings. This
        // is why vertices must not be shared: a shared one would keep only the bones of the last
        // polygon that wrote it.
        geometry->AllocateSkin(boneCount);
        geometry->weights.Resize(geometry->vertices.GetCount());
        for (uint32_t p = 0; p < bonesOfPolygon.size(); ++p)
        {
            const BoneSet& bones = bonesOfPolygon[p];
            const uint32_t* corners = geometry->GetPolygonBindings(p);
            for (uint32_t c = 0; c < geometry->polygons.At(p)->bindingCount; ++c)
            {
                nSkinWeight& weight = *geometry->weights.At(corners[c]);
                for (uint32_t i = 0; i < 4; ++i)
                {
                    // With five bones, corner 0 takes bones 0 to 3, corner 1 takes 4, 0, 1 and 2,
                    // and corner 2 takes 3, 4, 0 and 1. A triangle's three corners fill 12 slots,
                    // so any set of up to 12 bones is used whole.
                    weight.bones[i] = bones[(c * 4 + i) % bones.size()];
                    weight.weights[i] = 0.25f;
                }
            }
        }
    }

    // count triangles with vertices of their own, triangle t at x = t.
    void BuildTriangles(uint32_t count, const std::vector<uint16_t>& materials = {})
    {
        std::vector<nVector> positions;
        std::vector<Corners> polygons;
        for (uint32_t t = 0; t < count; ++t)
        {
            const uint32_t first = uint32_t(positions.size());
            // The corners sit at y + z = 0, 1 and 2, which later tests read back to tell a packed
            // vertex's corner, while x tells its triangle.
            positions.insert(positions.end(), {nVector(float(t), 0, 0), nVector(float(t), 1, 0),
                                               nVector(float(t), 1, 1)});
            polygons.push_back({first, first + 1, first + 2});
        }
        BuildGeometry(*geometry, positions, polygons, materials);
    }

    std::unique_ptr<nTrilistArray> Build(uint32_t triangleLimit = nTrilist::VertexLimit)
    {
        // Fails the test and prints the log when the build returns null, and hands the array on
        // either way.
        auto lists = BuildTriangleLists(geometry.Get(), triangleLimit);
        EXPECT_NE(lists, nullptr) << log.text;
        return lists;
    }

    // The lists of a build, kept until the next one.
    std::vector<const nTrilist*> ListsOf(std::unique_ptr<nTrilistArray> lists)
    {
        // Taking ownership here keeps the lists alive after the caller's unique_ptr is gone; the
        // next call frees them.
        built = std::move(lists);
        std::vector<const nTrilist*> all;
        nListIterator<nTrilist*> iterator;
        // A null array yields no lists; otherwise Next walks the array until it returns null.
        while (const nTrilist* list = built ? built->Next(iterator) : nullptr)
            all.push_back(list);
        return all;
    }

    static std::vector<uint32_t> IndicesOf(const nTrilist& list)
    {
        return std::vector<uint32_t>(list.indices.GetData(), list.indices.GetData() + list.indices.GetCount());
    }

    nSharedPtr<nGeometry> geometry;
    std::unique_ptr<nTrilistArray> built;
};
} // namespace

TEST_F(TrilistTest, AQuadIsAFanOfTwoTriangles)
{
    BuildGeometry(*geometry, {nVector(0, 0, 0), nVector(1, 0, 0), nVector(1, 1, 0), nVector(0, 1, 0)},
                  {{0, 1, 2, 3}});
    const auto lists = ListsOf(Build());
    ASSERT_EQ(lists.size(), 1u);
    // The quad becomes a fan from its first corner, (0, 1, 2) and (0, 2, 3), over its four
    // vertices.
    EXPECT_EQ(IndicesOf(*lists[0]), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(lists[0]->vertices.GetCount(), 4u);
    EXPECT_EQ(lists[0]->skin.GetCount(), 0u);
    EXPECT_EQ(lists[0]->boneMap.GetCount(), 0u);
    ExpectVector(*lists[0]->vertices.At(2), 1, 1, 0);
    EXPECT_NE(log.text.find("Building geometry triangle list...\n"), std::string::npos);
    EXPECT_NE(log.text.find("Done in "), std::string::npos);
    EXPECT_EQ(log.text.find("[!]"), std::string::npos) << log.text;
}

TEST_F(TrilistTest, CornersAlikeShareOneVertexAndCornersThatDifferDoNot)
{
    struct Case
    {
        float uOfSecondQuad;
        uint32_t vertices;
    };
    // With u = 0, the second quad's corners on positions 1 and 2 match the first quad's and merge,
    // giving 6 vertices; with u = 1 they differ, and all 8 stay apart.
    for (const Case& test : {Case{0.0f, 6}, Case{1.0f, 8}})
    {
        geometry = new nGeometry(&engine);
        BuildGeometry(*geometry,
                      {nVector(0, 0, 0), nVector(1, 0, 0), nVector(1, 1, 0), nVector(0, 1, 0), nVector(2, 0, 0),
                       nVector(2, 1, 0)},
                      {{0, 1, 2, 3}, {1, 4, 5, 2}});
        // Each quad has four bindings, 0 to 3 for the first and 4 to 7 for the second, while
        // positions 1 and 2 are shared between the quads.
        geometry->uvSets[0].Resize(8);
        for (uint32_t binding = 4; binding < 8; ++binding)
            geometry->uvSets[0].At(binding)->u = test.uOfSecondQuad;
        const auto lists = ListsOf(Build());
        ASSERT_EQ(lists.size(), 1u);
        const nTrilist& list = *lists[0];
        EXPECT_EQ(list.vertices.GetCount(), test.vertices);
        ASSERT_EQ(list.uvSets[0].GetCount(), test.vertices);
        for (uint32_t i = 0; i < list.indices.GetCount(); ++i)
        {
            const uint32_t index = *list.indices.At(i);
            ASSERT_LT(index, test.vertices);
            // Triangles 0 and 1 belong to the first quad, whose corners all have u = 0.
            EXPECT_EQ(list.uvSets[0].At(index)->u, i < 6 ? 0.0f : test.uOfSecondQuad) << i;
        }
    }
}

TEST_F(TrilistTest, TwoMaterialsNeverShareAList)
{
    BuildTriangles(4, {0, 1, 0, 1});
    geometry->AllocateMaterials(2, true);
    const auto lists = ListsOf(Build());
    ASSERT_EQ(lists.size(), 2u);
    for (uint32_t material = 0; material < 2; ++material)
    {
        const nTrilist& list = *lists[material];
        // Lists come in material order, so list m must carry material m.
        EXPECT_EQ(list.material, material);
        ASSERT_EQ(list.GetTriangleCount(), 2u);
        // Triangle t lies at x = t, and material m has triangles m and m + 2.
        EXPECT_EQ(list.vertices.At(*list.indices.At(0))->x, float(material));
        EXPECT_EQ(list.vertices.At(*list.indices.At(3))->x, float(material + 2));
    }
}

TEST_F(TrilistTest, ThirtyBonesSplitIntoListsOfAtMostSixteenWithSlotsIntoTheirMaps)
{
    constexpr uint32_t Triangles = 30;
    BuildTriangles(Triangles);
    std::vector<BoneSet> bones;
    // Each triangle has five of the 30 bones, so corner c takes bone (c * 4 + i) % 5 of its set.
    // All 30 cannot fit one list, so more than one list is expected.
    for (uint16_t t = 0; t < Triangles; ++t)
        bones.push_back({t, uint16_t((t + 7) % 30), uint16_t((t + 13) % 30), uint16_t((t + 22) % 30),
                         uint16_t((t + 3) % 30)});
    SkinPolygons(bones, 30);
    const auto lists = ListsOf(Build());
    EXPECT_GT(lists.size(), 1u);
    uint32_t triangles = 0;
    for (const nTrilist* list : lists)
    {
        EXPECT_LE(list->boneMap.GetCount(), nTrilist::BoneLimit);
        // A set drops duplicates, so equal sizes mean no bone appears twice in one map.
        EXPECT_EQ(std::set<uint16_t>(list->boneMap.GetData(), list->boneMap.GetData() + list->boneMap.GetCount())
                      .size(),
                  list->boneMap.GetCount());
        ASSERT_EQ(list->skin.GetCount(), list->vertices.GetCount());
        for (uint32_t v = 0; v < list->vertices.GetCount(); ++v)
        {
            const uint32_t t = uint32_t(list->vertices.At(v)->x);
            const uint32_t corner = uint32_t(list->vertices.At(v)->y + list->vertices.At(v)->z);
            for (uint32_t i = 0; i < 4; ++i)
            {
                const nTrilistSkin& skin = *list->skin.At(v);
                ASSERT_LT(skin.slots[i], list->boneMap.GetCount());
                // A slot indexes its list's bone map, which must lead back to the bone
                // SkinPolygons gave that corner, with the weight unchanged.
                EXPECT_EQ(*list->boneMap.At(skin.slots[i]), bones[t][(corner * 4 + i) % 5]);
                EXPECT_EQ(skin.weights[i], 0.25f);
            }
        }
        triangles += list->GetTriangleCount();
    }
    // The lists' triangle counts must add up to the 30 built.
    EXPECT_EQ(triangles, Triangles);
    EXPECT_EQ(log.text.find("[!]"), std::string::npos) << log.text;
}

TEST_F(TrilistTest, ListsStopAtTwelveBonesAndTakeOnlyPolygonsWhoseNewBonesFitSixteen)
{
    struct Case
    {
        const char* name;
        std::vector<BoneSet> bones;
        std::vector<uint32_t> bonesPerList;
    };
    const auto range = [](uint16_t from, uint16_t count)
    {
        BoneSet bones;
        for (uint16_t b = 0; b < count; ++b)
            bones.push_back(uint16_t(from + b));
        return bones;
    };
    // In "stop at 12", three polygons of four new bones reach 12 and close the list, though the
    // fourth would make only 16. In "17 do not fit", 11 plus 6 new bones is 17, so the second
    // polygon opens a list. In "16 fit", 11 plus 5 stays one list of 16. In "known bones cost
    // nothing", bones 0 to 11 add only bone 11 to the first 11.
    const Case cases[] = {
        {"stop at 12", {range(0, 4), range(4, 4), range(8, 4), range(12, 4)}, {12, 4}},
        {"17 do not fit", {range(0, 11), range(11, 6)}, {11, 6}},
        {"16 fit", {range(0, 11), range(11, 5)}, {16}},
        {"known bones cost nothing", {range(0, 11), range(0, 12)}, {12}},
    };
    for (const Case& test : cases)
    {
        geometry = new nGeometry(&engine);
        BuildTriangles(uint32_t(test.bones.size()));
        // 32 bones are allocated, so every range used here names a valid bone.
        SkinPolygons(test.bones, 32);
        std::vector<uint32_t> bonesPerList;
        for (const nTrilist* list : ListsOf(Build()))
            bonesPerList.push_back(list->boneMap.GetCount());
        EXPECT_EQ(bonesPerList, test.bonesPerList) << test.name;
    }
}

TEST_F(TrilistTest, AFirstPolygonOfTwentyBonesKeepsSixteenAndDropsTheRestToSlotZero)
{
    BuildGeometry(*geometry, {nVector(0, 0, 0), nVector(1, 0, 0), nVector(2, 1, 0), nVector(1, 2, 0), nVector(0, 1, 0)},
                  {{0, 1, 2, 3, 4}});
    BoneSet twenty;
    for (uint16_t b = 0; b < 20; ++b)
        twenty.push_back(b);
    // In this one pentagon, corner c takes bones 4c to 4c + 3: corners 0 to 3 fill all 16 slots,
    // and corner 4's bones 16 to 19 find none.
    SkinPolygons({twenty}, 20);
    const auto lists = ListsOf(Build());
    ASSERT_EQ(lists.size(), 1u);
    const nTrilist& list = *lists[0];
    ASSERT_EQ(list.boneMap.GetCount(), 16u);
    EXPECT_EQ(*list.boneMap.At(15), 15);
    // There is one warning for each of corner 4's four bones, which go to slot 0 with weight 0,
    // while corner 3 keeps slots 12 to 15.
    EXPECT_EQ(CountOf(log.text, "[!] Bone array safeguard exceeded!\n"), 4u);
    const nTrilistSkin& kept = *list.skin.At(3);
    const nTrilistSkin& dropped = *list.skin.At(4);
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(kept.slots[i], 12 + i);
        EXPECT_EQ(kept.weights[i], 0.25f);
        EXPECT_EQ(dropped.slots[i], 0);
        EXPECT_EQ(dropped.weights[i], 0.0f);
    }
}

TEST_F(TrilistTest, PolygonsPastTheRemapCapacityAreRemappedWholeAndReportedOnce)
{
    // Two polygons of 200 corners each, both above the remap capacity of 128 named in the warning,
    // lie on circles at z = 0 and z = 1.
    constexpr uint32_t CornerCount = 200;
    std::vector<nVector> positions;
    std::vector<Corners> polygons(2);
    for (uint32_t p = 0; p < 2; ++p)
        for (uint32_t c = 0; c < CornerCount; ++c)
        {
            const float angle = 6.2831853f * float(c) / float(CornerCount);
            polygons[p].push_back(uint32_t(positions.size()));
            positions.emplace_back(std::cos(angle), std::sin(angle), float(p));
        }
    BuildGeometry(*geometry, positions, polygons);
    const auto lists = ListsOf(Build());
    ASSERT_EQ(lists.size(), 1u);
    const std::vector<uint32_t> indices = IndicesOf(*lists[0]);
    ASSERT_EQ(indices.size(), 2 * (CornerCount - 2) * 3);
    for (uint32_t k = 1; k + 1 < CornerCount; ++k)
    {
        // The second polygon's triangles follow the first polygon's 198, and its k-th fans from
        // its first vertex, 200; for k = 1, at = 594 and the triangle is (200, 201, 202).
        const uint32_t at = (CornerCount - 2 + k - 1) * 3;
        ASSERT_EQ(indices[at], CornerCount) << k;
        ASSERT_EQ(indices[at + 1], CornerCount + k) << k;
        ASSERT_EQ(indices[at + 2], CornerCount + k + 1) << k;
    }
    // The warning appears once, though both polygons exceed the capacity.
    EXPECT_EQ(CountOf(log.text, "[!] One or more polygon(s) vertex count exceeded remapping capability (128).\n"), 1u);
}

TEST_F(TrilistTest, ListsCloseAtTheVertexLimit)
{
    constexpr uint32_t Triangles = 6000;
    BuildTriangles(Triangles);
    // A limit of twice the triangle count keeps the triangle limit from closing any list, so only
    // the vertex limit splits them.
    const auto lists = ListsOf(Build(Triangles * 2));
    ASSERT_EQ(lists.size(), 2u);
    // Each triangle brings three vertices of its own, so the first list closes at the largest
    // multiple of 3 within VertexLimit.
    EXPECT_EQ(lists[0]->vertices.GetCount(), nTrilist::VertexLimit / 3 * 3);
    EXPECT_EQ(lists[0]->GetTriangleCount() + lists[1]->GetTriangleCount(), Triangles);
    for (const nTrilist* list : lists)
        for (uint32_t i = 0; i < list->indices.GetCount(); ++i)
            ASSERT_LT(*list->indices.At(i), list->vertices.GetCount());
}

TEST_F(TrilistTest, ATriangleLimitClosesListsYetEveryListTakesItsFirstPolygon)
{
    struct Case
    {
        uint32_t limit;
        uint32_t lists;
    };
    // Even with a limit of 0, every list takes one polygon before it closes; higher limits let
    // lists take more polygons, down to a single list at 7.
    for (const Case& test : {Case{0, 3}, Case{2, 3}, Case{3, 3}, Case{5, 2}, Case{7, 1}})
    {
        geometry = new nGeometry(&engine);
        BuildQuadGrid(*geometry, 3, 3);
        const auto lists = Build(test.limit);
        ASSERT_NE(lists, nullptr);
        EXPECT_EQ(lists->GetCount(), test.lists) << "limit " << test.limit;
    }
}

TEST_F(TrilistTest, NullOrEmptyGeometriesAreRefused)
{
    // A null geometry is refused with an empty name in the message, and the fixture's untouched
    // geometry is refused with its name.
    EXPECT_EQ(BuildTriangleLists(nullptr, 100), nullptr);
    EXPECT_NE(log.text.find("[!] Invalid geometry ().\n"), std::string::npos);
    geometry->name = "empty";
    EXPECT_EQ(BuildTriangleLists(geometry.Get(), 100), nullptr);
    EXPECT_NE(log.text.find("[!] Invalid geometry (empty).\n"), std::string::npos);
}

TEST_F(TrilistTest, ListStreamsPackThroughTheDisplayListLayout)
{
    for (const bool tangentMaterial : {false, true})
    {
        geometry = new nGeometry(&engine);
        BuildGeometry(*geometry, {nVector(0, 0, 0), nVector(1, 0, 0), nVector(1, 1, 0), nVector(0, 1, 0)},
                      {{0, 1, 2, 3}});
        // The tangent flag adds an 8-byte tangent frame at offset 24, after position 12, normal 4
        // and UV0 8, which pushes skin to 32 and the stride from 32 to 40.
        geometry->GetMaterial(0)->renderFlags = tangentMaterial ? uint32_t{MaterialNormalMapTangent} : 0u;
        geometry->vertexNormals.Resize(4);
        geometry->tangentFrames.Resize(4);
        geometry->uvSets[0].Resize(4);
        for (uint32_t binding = 0; binding < 4; ++binding)
        {
            *geometry->vertexNormals.At(binding) = nVector(0, 0, 1);
            geometry->tangentFrames.At(binding)->tangent = nVector(1, 0, 0);
            geometry->tangentFrames.At(binding)->bitangent = nVector(0, -1, 0);
            *geometry->uvSets[0].At(binding) = nUV(float(binding), 0.5f);
        }
        SkinPolygons({{3, 5, 8, 9}}, 10);
        // Vertex 2 is corner 2, whose bones are (8 + i) % 4 of the set, that is 3, 5, 8 and 9; its
        // weights become 1, 0.25, 0.25 and 0.25.
        geometry->weights.At(2)->weights[0] = 1.0f;

        const auto lists = ListsOf(Build());
        ASSERT_EQ(lists.size(), 1u);
        const nGPUGeometryStreams streams = lists[0]->GetStreams();
        // Slot 1 of the map is bone 5, so the packed bone index bytes read 0, 1, 2 and 3.
        ASSERT_EQ(streams.boneMapCount, 4u);
        EXPECT_EQ(streams.boneMap[1], 5);
        nGPUVertexLayout layout;
        layout.Compute(streams);
        ASSERT_EQ(layout.stride, tangentMaterial ? 40u : 32u);
        EXPECT_EQ(layout.offsets[nGPUVertexLayout::TangentFrame], tangentMaterial ? 24 : -1);
        uint8_t vertex[40] = {};
        layout.Pack(streams, 2, vertex);
        float position[3];
        memcpy(position, vertex, sizeof position);
        // The list's vertex 2 is the quad's corner at (1, 1, 0), with UV (2, 0.5) and normal z =
        // 1, which packs as 127.
        EXPECT_EQ(position[0], 1.0f);
        EXPECT_EQ(position[1], 1.0f);
        EXPECT_EQ(vertex[layout.offsets[nGPUVertexLayout::Normal] + 2], 127);
        float uv[2];
        memcpy(uv, vertex + layout.offsets[nGPUVertexLayout::UV0], sizeof uv);
        EXPECT_EQ(uv[0], 2.0f);
        // The weights sum to 1.75, so the shares are about 145.7, 36.4, 36.4 and 36.4, which give
        // 253 once rounded down. The two spare bytes go to 145.7, the largest remainder, and then
        // to the first of the 36.4s.
        const uint8_t* skin = vertex + layout.offsets[nGPUVertexLayout::Skin];
        // Weights 1, 0.25, 0.25 and 0.25 go up as their shares of 255.
        EXPECT_EQ((std::vector<int>{skin[0], skin[1], skin[2], skin[3], skin[4], skin[5], skin[6], skin[7]}),
                  (std::vector<int>{0, 1, 2, 3, 146, 37, 36, 36}));
        if (tangentMaterial)
        {
            // The test expects byte 5 of the tangent frame to hold the bitangent's y of -1 as the
            // signed byte -127.
            EXPECT_EQ(int8_t(vertex[layout.offsets[nGPUVertexLayout::TangentFrame] + 5]), -127);
        }
    }
}
