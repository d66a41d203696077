/*
 * Tests the load context stack's bounds. Thirty-one pushes log nothing; a 32nd logs exactly one
 * overflow line, yet its entry still becomes the current one. Popping at the base logs an
 * underflow line and leaves the depth at -1, and a later push lands on entry zero. A push also
 * clears whatever the reused entry held.
 */
#include "engine/items/nLoadContext.h"
#include "support/CapturedLog.h"
#include "support/TextCount.h"

#include <gtest/gtest.h>

TEST(LoadContext, ThirtyOnePushesFitAndTheThirtySecondOverflows)
{
    CapturedLog log;
    nLoadContextStack stack;
    for (int i = 0; i < 31; ++i)
        stack.Push();
    EXPECT_TRUE(log.text.empty());
    // The stack's own address is only a distinct non-null value to compare against.
    nMObject* object = reinterpret_cast<nMObject*>(&stack);
    stack.PushObject(object);
    EXPECT_EQ(CountOccurrences(log.text, "[!] Load context stack overflow.\n"), 1u);
    EXPECT_EQ(stack.GetCurrent().object, object);
    // Thirty-two pops match all 32 pushes, including the overflowing one, so the depth returns to
    // 0 without an underflow line.
    for (int i = 0; i < 32; ++i)
        stack.Pop();
    EXPECT_EQ(stack.GetDepth(), 0);
    EXPECT_EQ(CountOccurrences(log.text, "[!]"), 1u);
}

TEST(LoadContext, PopAtBaseUnderflowsAndTheNextPushWritesEntryZero)
{
    CapturedLog log;
    nLoadContextStack stack;
    stack.Pop();
    EXPECT_EQ(stack.GetDepth(), -1);
    EXPECT_NE(log.text.find("[!] Load context stack underflow.\n"), std::string::npos);
    nGeometry* geometry = reinterpret_cast<nGeometry*>(&stack);
    stack.PushGeometry(geometry);
    EXPECT_EQ(stack.GetDepth(), 0);
    EXPECT_EQ(stack.GetCurrent().geometry, geometry);
}

TEST(LoadContext, APushClearsWhatTheEntryHeldBefore)
{
    nLoadContextStack stack;
    stack.PushMaterial(reinterpret_cast<nMaterial*>(&stack));
    stack.Pop();
    stack.PushGeometry(reinterpret_cast<nGeometry*>(&stack));
    EXPECT_EQ(stack.GetCurrent().material, nullptr);
}
