#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// One file is one resource however a run comes to ask for it: named in two ways by content made
// on Windows, or loaded ahead by a loading screen and then by the scene.
namespace
{

const char* const Triangle =
    "<NML=1.0>\n<Geometry=<Materials=<Material=<Diffuse=<X=0.5><Y=0.5><Z=0.5><W=1.0>>>>"
    "<AVertex=<Count=3><Data=<V=<X=0.0><Y=0.0><Z=0.0>><V=<X=1.0><Y=0.0><Z=0.0>><V=<X=0.0><Y=1.0><Z=0.0>>>>"
    "<APolygon=<Count=1><BindingCount=3><Data=<Polygon=<Count=3><Material=0><Index=0><Index=1><Index=2>>>>>"
    "\n";

std::string Object(const char* name, int uid, const char* geometry)
{
    return std::string("<MObject=<MItem=<Id=\"") + name + "\"><UId=" + std::to_string(uid) +
           "><Active>><Object=<Item><Geometry=\"" + geometry + "\">>>";
}

std::string Scene(const std::string& items, const char* script = nullptr)
{
    const std::string unit =
        script ? std::string("<ScriptUnit=<Script=\"") + script + "\"><Class=\"S\">>" : std::string();
    return "<NML=1.0>\n<Scene=" + unit + "<Items=" + items + ">>\n";
}

// The cache statistics the script asked for, the line of each list.
std::vector<std::string> CacheCounts(const std::string& output)
{
    std::vector<std::string> counts;
    for (const char* list : {" geometries (CPU),", " geometries (GPU),"})
    {
        const size_t end = output.rfind(list);
        const size_t begin = end == std::string::npos ? end : output.rfind("  - ", end);
        counts.push_back(begin == std::string::npos
                             ? ""
                             : output.substr(begin + 4, end + std::string(list).size() - begin - 4));
    }
    return counts;
}

KestrunRun RunScene(const KestrunFiles& files)
{
    return RunKestrunWithFiles(files, {"s.nms", "-r", "none", "-m", "none", "-CC", KESTRUN_DATA_DIR "/core"});
}

TEST(ResourceSharingRun, AFileNamedInTwoWaysIsLoadedOnce)
{
    const KestrunRun run = RunScene(
        {{"s.nms", Scene(Object("A", 0, "g.nmg") + Object("B", 1, "G.NMG") + Object("C", 2, "sub\\..\\g.nmg"),
                         "s.nut")},
         {"s.nut", "class S { function OnSetup(s) { EngineOutputCacheStatistics(g_engine); }\n"
                   "function OnUpdate(s) { SceneEnd(s); } }\n"},
         {"g.nmg", Triangle},
         {"sub/readme.txt", ""}});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CacheCounts(run.output),
              (std::vector<std::string>{"0 geometries (CPU),", "1 geometries (GPU),"}))
        << run.output;
}

// The geometry a loading screen loaded is the one the scene it loads next uses, not a copy.
TEST(ResourceSharingRun, AGeometryLoadedAheadIsTheOneTheSceneUses)
{
    const KestrunRun run = RunScene({{"s.nms", Scene("", "s.nut")},
                                     {"s.nut", "class S { function OnSetup(s) {\n"
                                               "  EngineLoadGeometryThreaded(g_engine, \"g.nmg\");\n"
                                               "  SceneFromNML(s, \"objects.nms\");\n"
                                               "  EngineOutputCacheStatistics(g_engine);\n"
                                               "}\nfunction OnUpdate(s) { SceneEnd(s); } }\n"},
                                     {"objects.nms", Scene(Object("A", 0, "g.nmg"))},
                                     {"g.nmg", Triangle}});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CacheCounts(run.output),
              (std::vector<std::string>{"0 geometries (CPU),", "1 geometries (GPU),"}))
        << run.output;
}

} // namespace
