#include "ui/Scene2DFixture.h"

#include "geometry/nTexture.h"
#include "script/binding/nScriptRegistrar.h"
#include "support/TextCount.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

nScene2D* g_renderAgain = nullptr;

SQInteger RenderAgain(HSQUIRRELVM)
{
    g_renderAgain->Render(true);
    return 0;
}

class Scene2DRender : public Scene2DFixture
{
protected:
    // A 256 x 128 texture for sprites to show.
    nTexture* Texture()
    {
        if (!m_texture)
        {
            m_texture = new nTexture(&engine, 0, 1);
            m_texture->Allocate(256, 128, PixelFormatBGRA8);
        }
        return m_texture.Get();
    }
    nSprite2D* TexturedSprite(const char* name, float x, float y, float width, float height)
    {
        nSprite2D* sprite = AddSprite(name, x, y, width, height);
        sprite->SetTexture(Texture());
        return sprite;
    }
    std::vector<std::string> DrawnNames()
    {
        std::vector<std::string> names;
        for (auto* node = scene->GetItems().GetHead(); node; node = node->next)
            names.push_back(node->value->GetName().GetText());
        return names;
    }

    nSharedPtr<nTexture> m_texture;
};
} // namespace

TEST_F(Scene2DRender, AFadeDrawsTwoFullScreenTrianglesWithinZeroAndOne)
{
    for (float fade : {1.7f, 0.01f, -3.0f})
    {
        renderer.triangleBatches.clear();
        scene->SetFade(fade);
        scene->Render(true);
        if (fade < 1.0f)
        {
            EXPECT_TRUE(renderer.triangleBatches.empty()) << fade;
            continue;
        }
        ASSERT_EQ(renderer.triangleBatches.size(), 2u);
        float minimum = 0.0f, maximum = 0.0f;
        for (const auto& batch : renderer.triangleBatches)
            for (size_t vertex = 0; vertex < 3; ++vertex)
            {
                EXPECT_FLOAT_EQ(batch.colours[vertex].w, 1.0f);
                minimum = std::min({minimum, batch.vertices[vertex].x, batch.vertices[vertex].y});
                maximum = std::max({maximum, batch.vertices[vertex].x, batch.vertices[vertex].y});
            }
        EXPECT_FLOAT_EQ(minimum, -1.0f);
        EXPECT_FLOAT_EQ(maximum, 1.0f);
    }

    // The command list's fade reaches its target within the same bounds.
    scene->SetFade(0.0f);
    scene->SetFadeColor(255, 0, 0);
    ASSERT_GT(scene->SetCommandList("globalfade 0.1,1.7;"), 0);
    for (int frame = 0; frame < 10; ++frame)
        scene->Render(true);
    EXPECT_FLOAT_EQ(scene->GetFade(), 1.0f);
    EXPECT_TRUE(scene->IsCommandListDone());
    ASSERT_FALSE(renderer.triangleBatches.empty());
    const nVector& colour = renderer.triangleBatches.back().colours[0];
    EXPECT_FLOAT_EQ(colour.x, 1.0f);
    EXPECT_FLOAT_EQ(colour.y, 0.0f);
    EXPECT_FLOAT_EQ(colour.w, 1.0f);
}

// AlwaysBehind items go under everything and AlwaysOnTop ones over everything, each group by
// z-order; items of one z-order keep their places frame after frame, and the cursor is drawn once,
// over everything.
TEST_F(Scene2DRender, StackingStylesDrawUnderAndOverTheRestInAStableOrderAndTheCursorOnceLast)
{
    TexturedSprite("a", 0, 0, 10, 10);
    TexturedSprite("b", 0, 0, 10, 10)->SetZOrder(0.9f);
    TexturedSprite("c", 0, 0, 10, 10);
    TexturedSprite("top", 0, 0, 10, 10)->AddStyle(StyleAlwaysOnTop);
    TexturedSprite("behind", 0, 0, 10, 10)->AddStyle(StyleAlwaysBehind);
    TexturedSprite("d", 0, 0, 10, 10)->SetZOrder(0.1f);
    TexturedSprite("second top", 0, 0, 10, 10)->AddStyle(StyleAlwaysOnTop);
    nSprite2D* nearest = TexturedSprite("nearest top", 0, 0, 10, 10);
    nearest->AddStyle(StyleAlwaysOnTop);
    nearest->SetZOrder(0.2f);
    TexturedSprite("far behind", 0, 0, 10, 10)->AddStyle(StyleAlwaysBehind | StyleNonSensitive);
    WritePicture("cursor.tga", 4, 4, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    scene->SetCursor("cursor.tga");
    ASSERT_NE(scene->GetCursor(), nullptr);
    scene->GetCursor()->SetOpacity(0.5f);
    for (int frame = 0; frame < 3; ++frame)
    {
        renderer.triangleBatches.clear();
        scene->Render(true);
        std::vector<std::string> drawn = DrawnNames();
        std::erase(drawn, "Cursor");
        EXPECT_EQ(drawn,
                  (Lines{"behind", "far behind", "b", "a", "c", "d", "top", "second top", "nearest top"}))
            << frame;
        ASSERT_EQ(renderer.triangleBatches.size(), 20u);
        const nTexture* cursor = scene->GetCursor()->GetCacheTexture();
        for (size_t batch = 0; batch < 20; ++batch)
            EXPECT_EQ(renderer.triangleBatches[batch].texture == cursor, batch >= 18) << batch;
        EXPECT_FLOAT_EQ(renderer.triangleBatches.back().colours[0].w, 0.5f);
    }
}

// An item without a stacking style stacks with its nearest ancestor that has one, listed as
// before within that group, so a plain child stays over its parent; an item's own style decides
// for it and its plain descendants.
TEST_F(Scene2DRender, AChildWithoutAStackingStyleStacksWithItsParent)
{
    nSprite2D* dialog = TexturedSprite("dialog", 0, 0, 10, 10);
    dialog->AddStyle(StyleAlwaysOnTop);
    nSprite2D* ok = TexturedSprite("ok", 0, 0, 10, 10);
    ok->SetParent(dialog);
    TexturedSprite("plain", 0, 0, 10, 10);
    nSprite2D* floor = TexturedSprite("floor", 0, 0, 10, 10);
    floor->AddStyle(StyleAlwaysBehind);
    TexturedSprite("decal", 0, 0, 10, 10)->SetParent(floor);
    TexturedSprite("ok label", 0, 0, 10, 10)->SetParent(ok);
    nSprite2D* panel = TexturedSprite("panel", 0, 0, 10, 10);
    nSprite2D* tip = TexturedSprite("tip", 0, 0, 10, 10);
    tip->SetParent(panel);
    tip->AddStyle(StyleAlwaysOnTop);
    nSprite2D* sinker = TexturedSprite("sinker", 0, 0, 10, 10);
    sinker->SetParent(dialog);
    sinker->AddStyle(StyleAlwaysBehind);
    scene->Render(true);
    EXPECT_EQ(DrawnNames(),
              (Lines{"floor", "decal", "sinker", "plain", "panel", "dialog", "ok", "ok label", "tip"}));

    dialog->RemoveStyle(StyleAlwaysOnTop);
    scene->Render(true);
    EXPECT_EQ(DrawnNames(),
              (Lines{"floor", "decal", "sinker", "plain", "panel", "dialog", "ok", "ok label", "tip"}));
    ok->AddStyle(StyleAlwaysBehind);
    scene->Render(true);
    EXPECT_EQ(DrawnNames(),
              (Lines{"floor", "decal", "sinker", "ok", "ok label", "plain", "panel", "dialog", "tip"}));
}

// The front is over the other items of the item's z-order, where it takes the cursor, and the
// back under them; beside another item, just over or just under it. A smaller z-order stays over.
TEST_F(Scene2DRender, AnItemMovedToTheFrontIsDrawnOverTheOthersOfItsZOrder)
{
    nSprite2D* a = TexturedSprite("a", 100, 100, 100, 100);
    nSprite2D* b = TexturedSprite("b", 100, 100, 100, 100);
    nSprite2D* c = TexturedSprite("c", 100, 100, 100, 100);
    nSprite2D* nearer = TexturedSprite("nearer", 0, 0, 10, 10);
    nearer->SetZOrder(0.1f);
    const struct
    {
        const char* move;
        nSprite2D* item;
        nSprite2D* beside;
        bool front;
        Lines drawn;
    } cases[] = {
        {"a to the front", a, nullptr, true, {"b", "c", "a", "nearer"}},
        {"a to the back", a, nullptr, false, {"a", "b", "c", "nearer"}},
        {"a to the front of b", a, b, true, {"b", "a", "c", "nearer"}},
        {"c to the back of b", c, b, false, {"c", "b", "a", "nearer"}},
        {"c to the front of a", c, a, true, {"b", "a", "c", "nearer"}},
        {"b to the back of c", b, c, false, {"a", "b", "c", "nearer"}},
        {"nearer to the back", nearer, nullptr, false, {"a", "b", "c", "nearer"}},
    };
    for (const auto& row : cases)
    {
        if (row.front)
            scene->MoveItemToFront(row.item, row.beside);
        else
            scene->MoveItemToBack(row.item, row.beside);
        Frame(150, 150);
        EXPECT_EQ(DrawnNames(), row.drawn) << row.move;
        EXPECT_EQ(scene->GetWindowBelowCursor()->GetName().GetText(), row.drawn[2]) << row.move;
    }
}

// Items stack as a tree: a child is drawn just after its parent, over it, whatever the parent's
// place in the list, z-order or style, and takes the cursor there; moving, re-ordering or restyling
// a window carries its descendants; siblings go by z-order, then by list place.
TEST_F(Scene2DRender, AChildIsDrawnOverItsParentAndMovesWithIt)
{
    nSprite2D* parent = TexturedSprite("parent", 100, 100, 100, 100);
    nSprite2D* child = TexturedSprite("child", 10, 10, 40, 40);
    child->SetParent(parent);
    nSprite2D* grandchild = TexturedSprite("grandchild", 5, 5, 10, 10);
    grandchild->SetParent(child);
    nSprite2D* other = TexturedSprite("other", 100, 100, 100, 100);
    nSprite2D* otherChild = TexturedSprite("other child", 0, 0, 10, 10);
    otherChild->SetParent(other);
    nSprite2D* late = TexturedSprite("late", 400, 100, 40, 40);
    nSprite2D* dialog = TexturedSprite("dialog", 380, 80, 100, 100);
    dialog->AddStyle(StyleAlwaysOnTop);
    const struct
    {
        const char* change;
        std::function<void()> apply;
        Lines drawn;
    } cases[] = {
        {"as made", [] {}, {"parent", "child", "grandchild", "other", "other child", "late", "dialog"}},
        {"the parent moved to the front",
         [&] { scene->MoveItemToFront(parent, nullptr); },
         {"other", "other child", "late", "parent", "child", "grandchild", "dialog"}},
        {"the parent sunk to z-order -5",
         [&] { parent->SetZOrder(-5.0f); },
         {"other", "other child", "late", "parent", "child", "grandchild", "dialog"}},
        {"a later sibling of a larger z-order",
         [&]
         {
             parent->SetZOrder(0.5f);
             nSprite2D* sibling = TexturedSprite("sibling", 0, 0, 10, 10);
             sibling->SetParent(parent);
             sibling->SetZOrder(0.9f);
         },
         {"other", "other child", "late", "parent", "sibling", "child", "grandchild", "dialog"}},
        {"the parent moved to the back",
         [&] { scene->MoveItemToBack(parent, nullptr); },
         {"parent", "sibling", "child", "grandchild", "other", "other child", "late", "dialog"}},
        {"the parent moved to the front of the other's child",
         [&] { scene->MoveItemToFront(parent, otherChild); },
         {"other", "other child", "parent", "sibling", "child", "grandchild", "late", "dialog"}},
        {"the parent moved to the back of the other's child",
         [&] { scene->MoveItemToBack(parent, otherChild); },
         {"parent", "sibling", "child", "grandchild", "other", "other child", "late", "dialog"}},
        {"a child made before its parent on top",
         [&] { late->SetParent(dialog); },
         {"parent", "sibling", "child", "grandchild", "other", "other child", "dialog", "late"}},
        {"the parent AlwaysBehind",
         [&] { parent->AddStyle(StyleAlwaysBehind); },
         {"parent", "sibling", "child", "grandchild", "other", "other child", "dialog", "late"}},
        {"the parent on top",
         [&] { parent->SetStyle(StyleAlwaysOnTop); },
         {"other", "other child", "parent", "sibling", "child", "grandchild", "dialog", "late"}},
        {"the child on its own behind",
         [&] { child->AddStyle(StyleAlwaysBehind); },
         {"child", "grandchild", "other", "other child", "parent", "sibling", "dialog", "late"}},
    };
    for (const auto& row : cases)
    {
        row.apply();
        Frame(120, 120);
        EXPECT_EQ(DrawnNames(), row.drawn) << row.change;
    }
    // Over the parent's middle, the child drawn there is below the cursor; moving the parent
    // carries it.
    child->RemoveStyle(StyleAlwaysBehind);
    Frame(120, 120);
    EXPECT_EQ(scene->GetWindowBelowCursor(), grandchild);
    parent->SetPosition(500, 500);
    Frame(520, 520);
    EXPECT_EQ(scene->GetWindowBelowCursor(), grandchild);

    // A parent cannot go over its own descendant: the order stands, said in one line.
    const Lines before = DrawnNames();
    scene->MoveItemToFront(parent, grandchild);
    scene->MoveItemToBack(parent, grandchild);
    EXPECT_EQ(DrawnNames(), before);
    EXPECT_EQ(CountOccurrences(log.text,
                               "[*] 2D item 'parent' cannot be drawn over 'grandchild', one of its own "
                               "descendants.\n"),
              1u);
}

// A chain of items as deep as a file can make, each listed before its parent, is stacked parent
// first without recursion.
TEST_F(Scene2DRender, ADeepChainOfItemsStacksParentFirst)
{
    constexpr int Count = 30000;
    std::vector<nItem2D*> made;
    for (int index = 0; index < Count; ++index)
    {
        made.push_back(AddSprite("link", 0, 0, 1, 1));
        if (index > 0)
            made[size_t(index) - 1]->SetParent(made.back());
    }
    scene->Render(true);
    auto* node = scene->GetItems().GetHead();
    for (auto item = made.rbegin(); item != made.rend(); ++item, node = node->next)
        ASSERT_EQ(node->value, *item) << made.rend() - item;
}

TEST_F(Scene2DRender, AQuadShowsTheUsedPartOfItsTextureAtItsEffectiveOpacity)
{
    nSprite2D* parent = TexturedSprite("parent", 0, 0, 64, 64);
    parent->SetOpacity(0.5f);
    nSprite2D* child = TexturedSprite("child", 640, 480, 128, 64);
    child->SetParent(parent);
    child->SetOpacity(0.5f);
    child->AddStyle(StyleBlendAdditive);
    child->SetFlags(SpriteFlagFlipU, true);
    scene->Render(true);
    ASSERT_EQ(renderer.triangleBatches.size(), 4u);
    const auto& first = renderer.triangleBatches[2];
    const auto& second = renderer.triangleBatches[3];
    EXPECT_FLOAT_EQ(first.colours[0].w, 0.25f);
    EXPECT_EQ(first.blendMode, nRenderer::BlendAdditive);
    EXPECT_EQ(renderer.triangleBatches[0].blendMode, nRenderer::BlendAlpha);
    EXPECT_EQ(first.texture, Texture());
    // Corner (0, 0) at the middle of the screen; (width, height) half a width and a height on.
    EXPECT_FLOAT_EQ(first.vertices[0].x, 0.0f);
    EXPECT_FLOAT_EQ(first.vertices[0].y, 0.0f);
    EXPECT_FLOAT_EQ(second.vertices[1].x, 0.2f);
    EXPECT_FLOAT_EQ(second.vertices[1].y, -2.0f * 64.0f / 960.0f);
    // Half of the texture's width and height, mirrored in u.
    ASSERT_EQ(first.uvs.size(), 6u);
    EXPECT_FLOAT_EQ(first.uvs[0], 0.5f);
    EXPECT_FLOAT_EQ(first.uvs[1], 0.0f);
    EXPECT_FLOAT_EQ(second.uvs[2], 0.0f);
    EXPECT_FLOAT_EQ(second.uvs[3], 0.5f);

    // The next frame sees the parent's new opacity; a child of a hidden parent still draws.
    parent->SetOpacity(0.25f);
    parent->SetFlags(SpriteFlagVisible, false);
    renderer.triangleBatches.clear();
    scene->Render(true);
    ASSERT_EQ(renderer.triangleBatches.size(), 2u);
    EXPECT_FLOAT_EQ(renderer.triangleBatches[0].colours[0].w, 0.125f);
}

TEST_F(Scene2DRender, AResolutionInvariantItemIsPlacedInOutputPixels)
{
    nSprite2D* sprite = TexturedSprite("s", 1280, 720, 10, 10);
    sprite->AddStyle(StyleResolutionInvariant);
    scene->Render(true);
    ASSERT_EQ(renderer.triangleBatches.size(), 2u);
    // After the scene's horizontal scale of 0.75 the corner lands on the output's far corner.
    EXPECT_FLOAT_EQ(renderer.triangleBatches[0].vertices[0].x * 0.75f, 1.0f);
    EXPECT_FLOAT_EQ(renderer.triangleBatches[0].vertices[0].y, -1.0f);
}

TEST_F(Scene2DRender, TheScriptUnitHearsSetupResetAndOneUpdateAFrame)
{
    files.Write("ui.nut", R"(
class Menu
{
    function OnSetup(ui) { print("setup " + Describe(ui)); }
    function OnReset(ui) { print("reset"); }
    function OnUpdate(ui, dt) { print("update " + dt); }
    function OnDelete(ui) { print("delete"); }
}
)");
    scene->GetScriptUnit().SetScript("ui.nut");
    scene->GetScriptUnit().SetClassName("Menu");
    ASSERT_TRUE(scene->Setup());
    scene->Reset();
    scene->Render(false);
    scene->Render(true);
    scene->Render(false);
    scene->Clear();
    EXPECT_EQ(ScriptLines(), (Lines{"setup 12:", "reset", "update 0.02", "update 0.02", "delete"}));
}

// A handler that asks for the scene's render from inside it is refused, not run again.
TEST_F(Scene2DRender, ARenderFromInsideARenderIsRefused)
{
    nSprite2D* sprite = AddSprite("s", 100, 100, 100, 100);
    RunScript("function Enter(e, t) { print(\"enter\"); RenderAgain(); }");
    g_renderAgain = scene;
    static const nNativeEntry native{"RenderAgain", RenderAgain, "."};
    RegisterNative(vm.GetHandle(), native);
    sprite->SetEventHandler(EventMouseEnter, Function("Enter"), nullptr);
    Frame(150, 150);
    EXPECT_EQ(ScriptLines(), (Lines{"enter"}));
    EXPECT_NE(log.text.find("[*] A 2D scene cannot be rendered from inside its own render.\n"),
              std::string::npos);
}
