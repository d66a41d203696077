/*
 * Tests how an ACE manager compiles command-list text onto a unit, and how the unit then plays
 * that list frame by frame. A small vocabulary defines three commands. A test unit applies them to
 * a position, an alpha and a turn counter. Each test compiles a text and checks the returned entry
 * count or the logged error, then calls Update with fixed steps and reads the unit's fields back.
 * CapturedLog collects the lines written while it is alive.
 */
#include "animation/nACEManager.h"
#include "animation/nACEUnit.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A unit with a position and an alpha, driven by two of the item vocabulary's commands.
class TestUnit : public nACEUnit
{
public:
    bool ExecuteCommand(nACECommand* command, float step) override
    {
        // Each call closes step / remaining of the gap, so equal steps reach the target together.
        // With remaining 1 and step 0.25, the first call moves 0 to 1.25; the next uses f = 0.25 /
        // 0.75 and moves 1.25 to 2.5.
        float f = step / command->remaining;
        switch (command->code)
        {
        case 0:
            for (int i = 0; i < 3; ++i)
                position[i] += (command->parameters[i] - position[i]) * f;
            return true;
        case 5:
            alpha += (command->parameters[0] - alpha) * f;
            return true;
        // Code 4 only counts its calls, which the loop test reads.
        case 4:
            ++turns;
            return true;
        default:
            return nACEUnit::ExecuteCommand(command, step);
        }
    }

    float position[3] = {0.0f, 0.0f, 0.0f};
    float alpha = 0.0f;
    int turns = 0;
};

class ItemVocabulary : public nACEManager
{
public:
    // Define takes a name, a code and a parameter count; these codes match the cases TestUnit
    // handles.
    ItemVocabulary()
    {
        Define("toposition", 0, 3);
        Define("torotation", 4, 3);
        Define("toalpha", 5, 1);
    }
};

struct CompileErrorCase
{
    const char* text;
    const char* line;
};

// Each error keeps its own line and is placed by a second one: the character where the compiler
// stopped (the start of the command for a wrong count of parameters).
TEST(ACECommandList, CompileErrorsGiveTheirLineAndPlaceAndLeaveTheUnitDone)
{
    // The place is a character index into the text. In "nop 1; toposition 2,5;" the bad command
    // starts at 7, and "toposition" alone ends at 10, its length.
    const CompileErrorCase cases[] = {
        {"fly 1;", "[!] Undefined ACE command 'fly'.\n[!] In the command list, at character 0.\n"},
        {"toposition", "[!] No duration for ACE command 'toposition'.\n"
                       "[!] In the command list, at character 10 (its end).\n"},
        {"toposition 1", "[!] Mangled ACE command list.\n[!] In the command list, at character 12 (its end).\n"},
        {"nop 1; toposition 2,5;", "[!] ACE command 'toposition' takes 3 parameter(s), found 1.\n"
                                   "[!] In the command list, at character 7.\n"},
        {"toposition 1,0,0,0,0;", "[!] ACE compiled with 3 command parameter(s) maximum.\n"
                                  "[!] In the command list, at character 18.\n"},
        {"toposition -1,0,0,0;", "[!] Expected ',' in ACE list declaration.\n"
                                 "[!] In the command list, at character 11.\n"},
        {"toposition 1,", "[!] Expected ACE command parameter following ','.\n"
                          "[!] In the command list, at character 13 (its end).\n"},
    };
    ItemVocabulary vocabulary;
    for (const CompileErrorCase& entry : cases)
    {
        CapturedLog log;
        TestUnit unit;
        // A failed compile returns -1 and leaves the unit with nothing to run.
        EXPECT_EQ(vocabulary.CompileCommandList(entry.text, &unit), -1) << entry.text;
        EXPECT_EQ(log.text, entry.line) << entry.text;
        EXPECT_TRUE(unit.IsCommandListDone()) << entry.text;
    }
}

TEST(ACECommandList, NullTextKeepsARunningList)
{
    ItemVocabulary vocabulary;
    TestUnit unit;
    ASSERT_EQ(vocabulary.CompileCommandList("nop 2;", &unit), 2);
    CapturedLog log;
    // The null text is refused without touching the unit, so the nop compiled above keeps running.
    EXPECT_EQ(vocabulary.CompileCommandList(nullptr, &unit), -1);
    EXPECT_EQ(log.text, "[!] Cannot load a null command list.\n");
    EXPECT_FALSE(unit.IsCommandListDone());
}

TEST(ACECommandList, NegativeCodesAreReservedAfterConstruction)
{
    ItemVocabulary vocabulary;
    CapturedLog log;
    EXPECT_FALSE(vocabulary.Define("mine", -7, 0));
    EXPECT_EQ(log.text, "[!] Negative command codes are reserved.\n");
    EXPECT_TRUE(vocabulary.Define("mine", 7, 0));
}

TEST(ACECommandList, NopKeepsTheUnitBusyForItsDuration)
{
    ItemVocabulary vocabulary;
    TestUnit unit;
    // The 2 counts the nop and the entry that closes its group. After three steps of 0.5, only 1.5
    // of its 2 seconds have passed.
    ASSERT_EQ(vocabulary.CompileCommandList("nop 2;", &unit), 2);
    for (int frame = 1; frame <= 3; ++frame)
    {
        unit.Update(0.5f);
        EXPECT_FALSE(unit.IsCommandListDone()) << frame;
    }
    unit.Update(0.5f);
    EXPECT_TRUE(unit.IsCommandListDone());
}

TEST(ACECommandList, MoveReachesItsTargetInEqualSteps)
{
    ItemVocabulary vocabulary;
    TestUnit unit;
    ASSERT_EQ(vocabulary.CompileCommandList("toposition 1,0,0,5;", &unit), 2);
    const float expected[] = {1.25f, 2.5f, 3.75f, 5.0f};
    for (float z : expected)
    {
        unit.Update(0.25f);
        EXPECT_NEAR(unit.position[2], z, 1e-5f);
    }
    EXPECT_TRUE(unit.IsCommandListDone());
}

TEST(ACECommandList, PlusJoinsAGroupAndSemicolonSequences)
{
    ItemVocabulary vocabulary;
    TestUnit joined;
    // With +, both commands share one group and advance together: after 0.5, each is halfway
    // through its 1 second. That gives three entries, where the ';' list below gives four.
    ASSERT_EQ(vocabulary.CompileCommandList("toposition 1,0,0,4 + toalpha 1,1;", &joined), 3);
    joined.Update(0.5f);
    EXPECT_NEAR(joined.position[2], 2.0f, 1e-5f);
    EXPECT_NEAR(joined.alpha, 0.5f, 1e-5f);

    TestUnit sequenced;
    ASSERT_EQ(vocabulary.CompileCommandList("toposition 1,0,0,4; toalpha 1,1;", &sequenced), 4);
    sequenced.Update(0.5f);
    EXPECT_NEAR(sequenced.position[2], 2.0f, 1e-5f);
    EXPECT_EQ(sequenced.alpha, 0.0f);
    sequenced.Update(0.5f);
    EXPECT_NEAR(sequenced.position[2], 4.0f, 1e-5f);
    EXPECT_EQ(sequenced.alpha, 0.0f);
    // The fade starts only on the third step, once the move's group has used its whole second.
    sequenced.Update(0.5f);
    EXPECT_NEAR(sequenced.alpha, 0.5f, 1e-5f);
}

TEST(ACECommandList, ShortAndEmptyLists)
{
    ItemVocabulary vocabulary;
    TestUnit unit;
    ASSERT_EQ(vocabulary.CompileCommandList("nop;", &unit), 2);
    // A command given no duration gets 0.001 seconds.
    EXPECT_FLOAT_EQ(unit.GetCommandList().GetHead()->value.duration, 0.001f);

    EXPECT_EQ(vocabulary.CompileCommandList("  // nothing\r\n /* at all */ ", &unit), 0);
    EXPECT_TRUE(unit.IsCommandListDone());
    EXPECT_EQ(vocabulary.CompileCommandList("", &unit), 0);

    // Comments and CRLF may stand between every token.
    EXPECT_EQ(vocabulary.CompileCommandList("toposition/*a*/1\r\n,0 // x\r\n,0,\t-2.5e0;", &unit), 2);
    EXPECT_FLOAT_EQ(unit.GetCommandList().GetHead()->value.parameters[2], -2.5f);
}

TEST(ACECommandList, AFrameLongerThanTheCommandFinishesIt)
{
    ItemVocabulary vocabulary;
    TestUnit unit;
    ASSERT_EQ(vocabulary.CompileCommandList("toposition 0.3,0,0,6;", &unit), 2);
    // A step of 1 against a 0.3-second move would give the fraction 1 / 0.3, yet the target is
    // expected exactly, with no overshoot.
    unit.Update(1.0f);
    EXPECT_FLOAT_EQ(unit.position[2], 6.0f);
    EXPECT_TRUE(unit.IsCommandListDone());
}

TEST(ACECommandList, LoopRepeatsTheGroupsBeforeNextWithTheirFullDuration)
{
    ItemVocabulary vocabulary;
    TestUnit unit;
    // Each of the three groups takes two entries, hence 6. Every pass is four steps of 0.5: the
    // loop group, the rotation's two steps, then the next group.
    ASSERT_EQ(vocabulary.CompileCommandList("loop 0; torotation 1,0,360,0; next 0;", &unit), 6);
    for (int pass = 0; pass < 3; ++pass)
    {
        unit.Update(0.5f); // the loop group
        int before = unit.turns;
        unit.Update(0.5f);
        unit.Update(0.5f);
        EXPECT_EQ(unit.turns, before + 2) << pass;
        unit.Update(0.5f); // the next group
        EXPECT_FALSE(unit.IsCommandListDone()) << pass;
    }
}

TEST(ACECommandList, NextWithoutLoopEndsTheList)
{
    ItemVocabulary vocabulary;
    TestUnit unit;
    ASSERT_EQ(vocabulary.CompileCommandList("nop 0.1; next 0;", &unit), 4);
    unit.Update(0.5f);
    unit.Update(0.5f);
    EXPECT_TRUE(unit.IsCommandListDone());
}

TEST(ACECommandList, DumpListsEveryEntry)
{
    ItemVocabulary vocabulary;
    TestUnit unit;
    ASSERT_EQ(vocabulary.CompileCommandList("toalpha 2,0.5;", &unit), 2);
    CapturedLog log;
    // Each entry prints its code, duration and three parameters; the second line is the group's
    // closing entry.
    unit.DumpCommandList();
    EXPECT_EQ(log.text, "Command [5] : 2.000s, parm = {0.500, 0.000, 0.000}.\n"
                        "Command [-2] : 0.000s, parm = {0.000, 0.000, 0.000}.\n");
}
} // namespace
