/*
 * Tests 2D items on the scene fixture: size clamping, world matrices built from pivot, scale,
 * rotation and parent, the refusal of cyclic parents and its log lines, timed command lists, and a
 * texture without pixels. Each test creates sprites with AddSprite, drives frames with
 * scene->Render, and compares log.text where messages matter.
 */
#include "ui/Scene2DFixture.h"

#include "geometry/nTexture.h"
#include "ui/nItem2DMath.h"

#include <cmath>

namespace
{
class Item2D : public Scene2DFixture
{
};

// Maps (x, y) through the matrix and expects each coordinate to be within 1e-4 of the target.
void ExpectPoint(const nMatrix3& matrix, float x, float y, float expectedX, float expectedY)
{
    float outX = 0.0f, outY = 0.0f;
    TransformPoint2D(matrix, x, y, outX, outY);
    EXPECT_NEAR(outX, expectedX, 1e-4f);
    EXPECT_NEAR(outY, expectedY, 1e-4f);
}
} // namespace

TEST_F(Item2D, SizesStayAtLeastOnePixel)
{
    nSprite2D* sprite = AddSprite("s", 0, 0, 10, 10);
    // A zero width and a negative height both become 1.
    sprite->SetSize(0.0f, -5.0f);
    EXPECT_EQ(sprite->GetWidth(), 1.0f);
    EXPECT_EQ(sprite->GetHeight(), 1.0f);
    const nRect rect = sprite->GetRect();
    EXPECT_EQ(rect.x1, 1);
    EXPECT_EQ(rect.y1, 1);
    // A width of 1e20 saturates the integer rect at INT32_MAX, and a height of 2.5 gives y1 = 2.
    sprite->SetSize(1.0e20f, 2.5f);
    EXPECT_EQ(sprite->GetRect().x1, INT32_MAX);
    EXPECT_EQ(sprite->GetRect().y1, 2);
}

TEST_F(Item2D, MatricesScaleAboutThePivotRotateAndFollowTheParent)
{
    nSprite2D* parent = AddSprite("parent", 100, 50, 10, 10);
    nSprite2D* child = AddSprite("child", 10, 0, 20, 20);
    child->SetParent(parent);
    child->SetPivot(5, 5);
    child->SetScale(2, 3);
    // The pivot (5,5) maps to the child position (10,0) plus the parent's (100,50), giving
    // (110,50). The point (6,6) lies (1,1) from the pivot, which scaled by (2,3) becomes (112,53).
    ExpectPoint(child->GetWorldMatrix(), 5, 5, 110, 50);
    ExpectPoint(child->GetWorldMatrix(), 6, 6, 112, 53);
    // The sprite is 20x20 scaled to 40x60, with the pivot scaled to (10,15). So x0 = 110 - 10 =
    // 100 and y0 = 50 - 15 = 35, while x1 = 100 + 40 = 140 and y1 = 35 + 60 = 95.
    const nRect quad = child->ComputeQuad();
    EXPECT_EQ(quad.x0, 100);
    EXPECT_EQ(quad.y0, 35);
    EXPECT_EQ(quad.x1, 140);
    EXPECT_EQ(quad.y1, 95);
    // The point (6,5) sits (1,0) from the pivot, scales to (2,0), and lies at (12,0) in parent
    // space. A quarter turn takes it to (0,12), and adding the parent position gives (100,62).
    parent->SetAngle(3.14159265f / 2.0f);
    // A quarter turn with y down takes +x to +y.
    ExpectPoint(child->GetWorldMatrix(), 6, 5, 100, 62);
    float backX = 0.0f, backY = 0.0f;
    TransformPoint2D(child->GetInverseWorldMatrix(), 100, 62, backX, backY);
    EXPECT_NEAR(backX, 6.0f, 1e-4f);
    EXPECT_NEAR(backY, 5.0f, 1e-4f);
}

TEST_F(Item2D, AParentCannotBeTheItemOrOneOfItsDescendants)
{
    nSprite2D* a = AddSprite("a", 0, 0, 10, 10);
    nSprite2D* b = AddSprite("b", 0, 0, 10, 10);
    nSprite2D* c = AddSprite("c", 0, 0, 10, 10);
    ASSERT_TRUE(b->SetParent(a));
    ASSERT_TRUE(c->SetParent(b));
    EXPECT_TRUE(c->IsDescendantOf(a));
    // An item counts as its own descendant, which is why b->SetParent(b) below is refused.
    EXPECT_TRUE(c->IsDescendantOf(c));
    EXPECT_FALSE(a->IsDescendantOf(c));
    // Cleared so that only the two refusal lines are compared.
    log.text.clear();
    EXPECT_FALSE(a->SetParent(c));
    EXPECT_FALSE(b->SetParent(b));
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(b->GetParent(), a);
    EXPECT_EQ(log.text,
              "[*] 2D item 'a' cannot become a child of 'c', which is itself or one of its descendants.\n"
              "[*] 2D item 'b' cannot become a child of 'b', which is itself or one of its descendants.\n");
    // Deleting b leaves its child c without a parent and removes b from a's children.
    scene->DeleteItem(b);
    EXPECT_EQ(c->GetParent(), nullptr);
    EXPECT_TRUE(a->GetChildren().IsEmpty());
}

TEST_F(Item2D, CommandsMoveFadeScaleTurnShowAndHide)
{
    nSprite2D* sprite = AddSprite("s", 0, 0, 10, 10);
    ASSERT_GT(
        sprite->SetCommandList("toposition 0.1,100,50 + toscale 0.1,2,4 + toangle 0.1,90 + toalpha 0.1,0.25; "
                               "hide 0; show 0.2;"),
        0);
    bool hidden = false;
    for (int frame = 0; frame < 30 && !sprite->IsCommandListDone(); ++frame)
    {
        scene->Render(true);
        hidden = hidden || !sprite->HasFlag(SpriteFlagVisible);
    }
    EXPECT_TRUE(sprite->IsCommandListDone());
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(sprite->HasFlag(SpriteFlagVisible));
    EXPECT_NEAR(sprite->GetX(), 100.0f, 1e-3f);
    EXPECT_NEAR(sprite->GetY(), 50.0f, 1e-3f);
    EXPECT_NEAR(sprite->GetScaleY(), 4.0f, 1e-4f);
    // toangle is given 90 and read back as a quarter turn in radians.
    EXPECT_NEAR(sprite->GetAngle(), 1.5707963f, 1e-4f);
    EXPECT_NEAR(sprite->GetOpacity(), 0.25f, 1e-4f);

    // Opacity stays within 0..1 whatever a command or a setter asks.
    sprite->SetCommandList("toalpha 0.02,3;");
    // A single frame completes the 0.02-long fade, and the target of 3 is clamped to 1.
    scene->Render(true);
    EXPECT_FLOAT_EQ(sprite->GetOpacity(), 1.0f);
    sprite->SetOpacity(-1.0f);
    EXPECT_FLOAT_EQ(sprite->GetOpacity(), 0.0f);
    log.text.clear();
    // An unknown command makes SetCommandList return -1 and logs both the command and where in the
    // list it stood.
    EXPECT_EQ(sprite->SetCommandList("globalwarp 1;"), -1);
    EXPECT_EQ(log.text,
              "[!] Undefined ACE command 'globalwarp'.\n[!] In the command list of sprite 's', at character 0.\n");
}

TEST_F(Item2D, ATextureWithoutPixelsIsShownWhole)
{
    nSharedPtr<nTexture> texture(new nTexture(&engine, 0, 1));
    nSprite2D* sprite = AddSprite("s", 0, 0, 100, 50);
    sprite->SetTexture(texture.Get());
    scene->Render(true);
    // The second batch's uvs at indices 2 and 3 equal 1, so the pixel-less texture is mapped
    // whole.
    ASSERT_EQ(renderer.triangleBatches.size(), 2u);
    EXPECT_FLOAT_EQ(renderer.triangleBatches[1].uvs[2], 1.0f);
    EXPECT_FLOAT_EQ(renderer.triangleBatches[1].uvs[3], 1.0f);
}
