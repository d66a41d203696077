/*
 * Runs the engine on a scene with a static object that has a level-of-detail proxy, a particle
 * emitter, a heightfield terrain and a dynamic box above the terrain, whose script unit ends the
 * scene at the box's first collision. SetUp writes every file the scene names into a temporary
 * directory. Each test may remove or rewrite one of them before calling Run, then counts the lines
 * the run printed. The tests expect a missing height file to stop the run unless -ignore_missing
 * is given. A short height file, a wrong particle model root or a bad pool size is expected to be
 * reported while the scene still runs to the collision.
 */
#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

std::string Triangle(const std::string& extra)
{
    // extra is placed inside the Geometry tag, after the materials and before its closing bracket.
    return "<NML=1.0>\n<Geometry=<AVertex=<Count=3><Data=<V=<X=0.0><Y=0.0><Z=0.0>><V=<X=1.0><Y=0.0><Z=0.0>>"
           "<V=<X=0.0><Y=1.0><Z=0.0>>>><APolygon=<Count=1><BindingCount=3><Data=<Polygon=<Count=3><Material="
           "0>"
           "<Index=0><Index=1><Index=2>>>><Materials=<Material=<Glossiness=0.5>>>" +
           extra + ">\n";
}

std::string Managed(const char* kind, const char* part, const char* name, int uid, const std::string& managed,
                    const std::string& content)
{
    // Managed("MObject", "Object", "Rock", 0, "<Static>", c) gives
    // <MObject=<MItem=<Id="Rock"><UId=0><Active><Static>><Object=<Item=<Position=<X=0.0><Y=0.0><Z=0.0>>>c>>,
    // with the item placed at the origin.
    return std::string("<") + kind + "=<MItem=<Id=\"" + name + "\"><UId=" + std::to_string(uid) +
           "><Active>" + managed + "><" + part + "=<Item=<Position=<X=0.0><Y=0.0><Z=0.0>>>" + content + ">>";
}

std::string SceneText(int poolSize)
{
    // The pool size is the only parameter, so a test can write a scene with a negative pool; the
    // box starts 10 units above the terrain, which is flat at height 2.
    return "<NML=1.0>\n<Scene=<Items=" +
           Managed("MObject", "Object", "Rock", 0, "<Static>", "<Geometry=\"near.nml\">") +
           Managed("MEmitter", "Emitter", "Smoke", 1, "",
                   "<BirthRate=50.0><PoolSize=" + std::to_string(poolSize) +
                       "><ParticleModel=\"smoke.npm\">") +
           Managed("MTerrain", "Terrain", "Ground", 2,
                   "<PhysicItem=<Mode=\"Static\"><Shapes=<PhysicShape=<Type=\"Heightmap\">>>>",
                   "<Heightmap=<Width=64><Height=64><Data=\"h.raw\"><Resolution=1.0>>") +
           "<MObject=<MItem=<Id=\"Box\"><UId=3><Active><ScriptUnit=<Script=\"box.nut\"><Class=\"Faller\">>"
           "<PhysicItem=<Mode=\"Dynamic\"><Shapes=<PhysicShape=<Type=\"Box\">>>>>"
           "<Object=<Item=<Position=<X=0.0><Y=10.0><Z=0.0>>>>>>>\n";
}

// The hit flag makes only the first collision print and end the scene, so each test expects
// exactly one "[S] hit" line.
const char* const FallerUnit = "class Faller {\n"
                               "  hit = false;\n"
                               "  function OnCollision(item, other) {\n"
                               "    if (hit) return;\n"
                               "    hit = true;\n"
                               "    print(\"hit\");\n"
                               "    SceneEnd(g_scene);\n"
                               "  }\n"
                               "}\n";

// 64 x 64 little-endian floats of 2.0.
std::string FlatHeights()
{
    std::string bytes;
    const float value = 2.0f;
    char word[4];
    // The float's bytes are copied as the host stores them.
    std::memcpy(word, &value, 4);
    // 4096 values at 4 bytes each make 16384 bytes, one for each point of the 64 x 64 grid.
    for (int point = 0; point < 64 * 64; ++point)
        bytes.append(word, 4);
    return bytes;
}

size_t CountLines(const std::string& text, const std::string& line)
{
    size_t count = 0;
    // An occurrence counts only where it starts a line; the tests pass the text with its newline,
    // so whole lines are counted.
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        count += (at == 0 || text[at - 1] == '\n') ? 1 : 0;
    return count;
}

// A static object with a level-of-detail proxy, an emitter with a particle model file, a terrain
// with a static heightfield, and a falling box whose unit ends the scene at its first collision.
class SceneContentRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A pool of 200 particles is the valid case; one test rewrites the scene with -1.
        directory.WriteFile("s.nms", SceneText(200));
        directory.WriteFile("near.nml", Triangle("<LodProxy=\"far.nml\"><LodDistance=10.0>"));
        directory.WriteFile("far.nml", Triangle(""));
        directory.WriteFile("smoke.npm", "<NML=1.0>\n<ParticleModel=<TTL=2.0><Damping=0.5>"
                                         "<Gravity=<X=0.0><Y=-1.0><Z=0.0>>>\n");
        directory.WriteFile("box.nut", FallerUnit);
        directory.WriteFile("h.raw", FlatHeights());
    }

    // Every run gets these options unless a test passes its own list, which replaces them.
    KestrunRun Run(std::vector<std::string> extra = {"-time_live", "10"})
    {
        std::vector<std::string> arguments = {"s.nms", "-r", "none", "-m", "none", "-CC", KESTRUN_DATA_DIR "/core"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return RunKestrun(directory.Path(), arguments);
    }

    TemporaryDirectory directory;
};

TEST_F(SceneContentRun, TheBoxFallsOntoTheTerrainsHeightfieldAndEndsTheScene)
{
    const KestrunRun run = Run();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CountLines(run.output, "[S] hit\n"), 1u) << run.output;
    // No error line of any kind may appear.
    EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
}

TEST_F(SceneContentRun, AMissingHeightFileIsAMissingResource)
{
    std::filesystem::remove(directory.Path() / "h.raw");
    const KestrunRun stopped = Run();
    // A missing resource stops the run with exit code 3.
    EXPECT_EQ(stopped.exitCode, 3) << stopped.output;
    EXPECT_EQ(CountLines(stopped.output, "[!] Exiting due to missing resources.\n"), 1u) << stopped.output;

    // Ignored, the run goes on on a flat terrain at height 0, which still catches the box.
    const KestrunRun ignored = Run({"-ignore_missing", "-time_live", "10"});
    EXPECT_EQ(ignored.exitCode, 0) << ignored.output;
    EXPECT_EQ(CountLines(ignored.output, "[*] Corrupt heightmap data in h.raw, incorrect data size.\n"), 1u)
        << ignored.output;
    EXPECT_EQ(CountLines(ignored.output, "[S] hit\n"), 1u) << ignored.output;
}

// A height file one value short does not fit its grid: the line, and the terrain is flat at 0.
TEST_F(SceneContentRun, AHeightFileOneValueShortLeavesAFlatTerrain)
{
    const std::string heights = FlatHeights();
    // Dropping the last 4 bytes leaves 4095 values for a grid of 4096.
    directory.WriteFile("h.raw", heights.substr(0, heights.size() - 4));
    const KestrunRun run = Run();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CountLines(run.output, "[*] Corrupt heightmap data in h.raw, incorrect data size.\n"), 1u)
        << run.output;
    EXPECT_EQ(CountLines(run.output, "[S] hit\n"), 1u) << run.output;
    EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
}

TEST_F(SceneContentRun, ABadParticleModelOrPoolIsReportedAndTheSceneRuns)
{
    // A valid file whose root tag is not ParticleModel.
    directory.WriteFile("smoke.npm", "<NML=1.0>\n<Foo=<TTL=1.0>>\n");
    const KestrunRun model = Run();
    EXPECT_EQ(model.exitCode, 0) << model.output;
    EXPECT_EQ(
        CountLines(model.output, "[!] Could not parse particle model. Root tag id is incorrect (Foo).\n"), 1u)
        << model.output;

    // The model is made valid again, so the only error left is the pool.
    directory.WriteFile("smoke.npm", "<NML=1.0>\n<ParticleModel=<TTL=1.0>>\n");
    directory.WriteFile("s.nms", SceneText(-1));
    const KestrunRun pool = Run();
    EXPECT_EQ(pool.exitCode, 0) << pool.output;
    EXPECT_EQ(CountLines(pool.output, "[!] Failed to allocate emitter particle pool (size -1).\n"), 1u)
        << pool.output;
    EXPECT_EQ(CountLines(pool.output, "[S] hit\n"), 1u) << pool.output;
}

} // namespace
