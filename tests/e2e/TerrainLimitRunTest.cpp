#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <string>

// A terrain past the 2^26 points a terrain may hold is refused with the allocation line and one
// naming its file and grid.
namespace
{
TEST(TerrainLimitRun, AGridPastThePointLimitIsRefusedWithItsFileAndSizeNamed)
{
    TemporaryDirectory directory;
    directory.WriteFile("huge.raw", std::string(16, '\0'));
    directory.WriteFile("s.nms", "<NML=1.0>\n<Scene=<Items=<MTerrain=<MItem=<Id=\"Ground\"><UId=0><Active>>"
                                 "<Terrain=<Item><Heightmap=<Width=8192><Height=8192><Data=\"huge.raw\">"
                                 "<Resolution=1.0>>>>>>");
    const KestrunRun run =
        RunKestrun(directory.Path(), {"s.nms", "-r", "none", "-m", "none", "-CC", KESTRUN_DATA_DIR "/core",
                                      "-time_live", "1"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[!] Failed to allocate terrain heightmap.\n[!] Terrain heightmap 'huge.raw' of "
                              "8192 x 8192 cells has 67125249 points; a terrain holds at most 2^26 (67108864).\n"),
              std::string::npos)
        << run.output;
}
} // namespace
