#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A run that stops for missing resources ends its log by naming the first few of them with their
// kind, each once, right after the line that says why it stopped.

namespace
{

// An object whose geometry file is missing, more items, and a missing texture among the scene's
// globals.
std::string SceneWith(const std::string& items)
{
    return "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">>"
           "<Items=<MObject=<MItem=<Id=\"Crate\"><UId=0><Active>><Object=<Item><Geometry=\"crate.nml\">>>" +
           items + "><Globals=<Irradiance=\"missing.tga\">>>";
}

// A terrain whose height file is missing, and the crate's geometry named again in other spellings.
const char* const TerrainAndCrates =
    "<MTerrain=<MItem=<Id=\"Hills\"><UId=1>><Terrain=<Width=8.0><Height=8.0>"
    "<Heightmap=<Width=4><Height=4><Data=\"hills.raw\"><Resolution=2.0>>>>"
    "<MObject=<MItem=<Id=\"Crate 2\"><UId=2>><Object=<Item><Geometry=\"./crate.nml\">>>"
    "<MObject=<MItem=<Id=\"Crate 3\"><UId=3>><Object=<Item><Geometry=\"Crate.NML\">>>";

// A scene script that loads the sounds from its set-up.
std::string ScriptLoading(const std::vector<std::string>& sounds)
{
    std::string loads;
    for (const std::string& sound : sounds)
        loads += "EngineLoadSound(g_engine, \"" + sound + "\"); ";
    return "class S { function OnSetup(s) { " + loads + "} }\n";
}

} // namespace

TEST(MissingResourcesRun, TheLastLinesNameTheFirstMissingResourcesAndTheirKind)
{
    const struct
    {
        const char* description;
        std::string items;
        std::vector<std::string> sounds;
        const char* named;
    } cases[] = {
        {"one of each kind, a sound asked for twice",
         "",
         {"boom.wav", "boom.wav"},
         "[!] Missing resources: geometry 'crate.nml', texture 'missing.tga' and sound 'boom.wav'.\n"},
        {"more than the line names",
         "",
         {"a.wav", "b.wav", "c.wav", "a.wav"},
         "[!] Missing resources: geometry 'crate.nml', texture 'missing.tga', sound 'a.wav', sound 'b.wav' "
         "and more.\n"},
        {"a height file, and one file in three spellings",
         TerrainAndCrates,
         {"./Boom.wav", "boom.wav"},
         "[!] Missing resources: geometry 'crate.nml', heightmap 'hills.raw', texture 'missing.tga' and sound "
         "'./Boom.wav'.\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.description);
        TemporaryDirectory directory;
        directory.WriteFile("s.nms", SceneWith(c.items));
        directory.WriteFile("s.nut", ScriptLoading(c.sounds));
        const KestrunRun run = RunKestrun(
            directory.Path(), {"s.nms", "-r", "none", "-m", "none", "-CC", KESTRUN_DATA_DIR "/core"});
        EXPECT_EQ(run.exitCode, 3) << run.output;
        EXPECT_NE(run.output.find(std::string("[!] Exiting due to missing resources.\n") + c.named),
                  std::string::npos)
            << run.output;
    }
}
