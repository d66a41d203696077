#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// What a game maker reads when a material's shader tree cannot be compiled, on the GPU renderer. Run
// by CTest under a virtual X server (tests/e2e/CMakeLists.txt).
namespace
{

// A square whose material adds a constant to nothing: the Add block's second input is not connected.
const char* const Square =
    "<NML=1.0>\n<Geometry=<Materials=<Material=<Diffuse=<X=0.5><Y=0.25><Z=0.75><W=1.0>>"
    "<ShaderMap=<Map=<Entry=<Type=\"Add\"><Param>><Entry=<Type=\"Constant\"><Param=<Type=16>>>>"
    "<Diffuse=<Block=<Index=0><Input=<Block=<Index=1>><None>>>>>>>"
    "<AVertex=<Count=4><Data=<V=<X=-100><Y=-100><Z=10>><V=<X=-100><Y=100><Z=10>><V=<X=100><Y=100><Z=10>>"
    "<V=<X=100><Y=-100><Z=10>>>><APolygon=<Count=1><BindingCount=4><Data=<Polygon=<Count=4><Material=0>"
    "<Index=0><Index=1><Index=2><Index=3>>>>>\n";

const char* const SquareScene =
    "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">>"
    "<Items=<MCamera=<MItem=<Id=\"Cam\"><UId=0><Active>><Camera=<Item=<Position=<X=0.0><Y=0.0><Z=-5.0>>>>>"
    "<MLight=<MItem=<Id=\"Lamp\"><UId=2><Active>><Light=<Item=<Position=<X=0.0><Y=0.0><Z=-5.0>>>>>"
    "<MObject=<MItem=<Id=\"Wall\"><UId=1><Active>><Object=<Item><Geometry=\"square.nmg\">>>>"
    "<CurrentCamera=\"Cam\">>\n";

const char* const EndingScript = "class S {\n"
                                 "  frames = 0;\n"
                                 "  function OnUpdate(s) { if (++frames == 3) SceneEnd(s); }\n"
                                 "}\n";

} // namespace

// The tree is compiled for each pass program of the material (the depth pass, the ambient pass, the
// light passes ...); what is wrong with it is said once.
TEST(ShaderTreeGlRun, AnUnconnectedInputIsToldOncePerMaterial)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    TemporaryDirectory directory;
    directory.WriteFile("square.nmg", Square);
    directory.WriteFile("s.nms", SquareScene);
    directory.WriteFile("s.nut", EndingScript);
    const KestrunRun run =
        RunKestrun(directory.Path(), {"s.nms", "-r", "egl2", "-m", "none", "-CC", KESTRUN_DATA_DIR "/core"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "[!] Input 'Input B' of the Add block is not connected.\n"), 1u)
        << run.output;
}
