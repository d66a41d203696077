#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

// A square facing the camera whose four vertices hang on the first of two bones; its smooth
// material reads vertex normals, and the file gives no UV set to build tangent frames from.
const char* const SkinnedSquare =
    "<NML=1.0>\n<Geometry=<Materials=<Material=<Diffuse=<X=1.0><Y=0.0><Z=0.0><W=1.0>>>>"
    "<AVertex=<Count=4><Data=<V=<X=-1><Y=-1><Z=5>><V=<X=-1><Y=1><Z=5>><V=<X=1><Y=1><Z=5>><V=<X=1><Y=-1>"
    "<Z=5>>>><APolygon=<Count=1><BindingCount=4><Data=<Polygon=<Count=4><Material=0><Index=0><Index=1>"
    "<Index=2><Index=3>>>><Skin=<Bones=<Id=\"b0\"><Id=\"b1\">><Weights=<W=\"0,0,0,0:255,0,0,0\">"
    "<W=\"0,0,0,0:255,0,0,0\"><W=\"0,0,0,0:255,0,0,0\"><W=\"0,0,0,0:255,0,0,0\">>>>\n";

// Bone 0 is bound to an item, so the square is posed for every frame; the sun casts shadows, so
// every frame traces the shadow hierarchy too. The third update ends the run.
const char* const SkinnedScene =
    "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"end.nut\"><Class=\"Director\">>"
    "<Globals=<AmbientIntensity=0.5>><Items=<MCamera=<MItem=<Id=\"Cam\"><UId=0><Active>><Camera=<Item="
    "<Position=<X=0.0><Y=0.0><Z=0.0>>>>><MObject=<MItem=<Id=\"Square\"><UId=1><Active>><Object=<Item="
    "<Position=<X=0.0><Y=0.0><Z=0.0>>><Geometry=\"square.nmg\">>><MCamera=<MItem=<Id=\"Bone\"><UId=2>"
    "<Active>><Camera=<Item=<Position=<X=0.5><Y=0.0><Z=0.0>>>>><MLight=<MItem=<Id=\"Sun\"><UId=3><Active>>"
    "<Light=<Item=<Position=<X=0.0><Y=0.0><Z=0.0>>><Type=\"Parallel\"><Shadow=\"Map\">>>>"
    "<CurrentCamera=\"Cam\"><Skins=<Skin=<UId=1><Bone=<Index=0><UId=2>>>>>\n";

const char* const EndScript =
    "class Director { updates = 0; function OnUpdate(scene) { if (++updates == 3) SceneEnd(scene); } }\n";

size_t CountOf(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

// A warning about the stored geometry is said once a run, however many frames pose it.
TEST(RaytraceSkinRun, APosedGeometryIsWarnedAboutOnceARun)
{
    TemporaryDirectory directory;
    directory.WriteFile("end.nut", EndScript);
    directory.WriteFile("square.nmg", SkinnedSquare);
    directory.WriteFile("scene.nms", SkinnedScene);
    const KestrunRun run =
        RunKestrun(directory.Path(), {"scene.nms", "-r", "none", "-m", "none", "-R", "out", "-Rw", "16",
                                      "-Rh", "12", "-CC", KESTRUN_DATA_DIR "/core"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
    EXPECT_EQ(CountOf(run.output, "Raytracing frame "), 3u) << run.output;
    EXPECT_TRUE(std::filesystem::exists(directory.Path() / "out" / "out_00002.tga"));
    EXPECT_EQ(CountOf(run.output, "[*] Missing UV sets to compute tangent frame in 'square.nmg'.\n"), 1u)
        << run.output;
}

} // namespace
