/*
 * Runs kestrun headless ("-r none") with the raytrace output options, then checks the TGA frames,
 * WAV sound, exit codes and warning lines the run leaves behind. Scene, Square and Object build
 * scene and geometry text from pieces. The fixture's SetUp writes the script and the four
 * geometries the tests share, and Run writes scene.nms, clears out, runs, and returns the bytes of
 * the single frame. PixelOf reads BGRA pixels from a 64-wide frame. OneProcessor narrows this
 * process's CPU affinity for one scope, so the runs it starts inherit one processor and their
 * output can be compared byte for byte with runs on many.
 */
#include "audio/WavFile.h"
#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using Pixel = std::array<uint8_t, 4>; // as the file stores it: B, G, R, A

// This script ends the scene in its first update, so a Run traces exactly one frame.
const char* const EndScript = "class Director { function OnUpdate(scene) { SceneEnd(scene); } }\n";

// A square of half size 100 in the plane z = depth, seen from the front by a camera looking
// along +z, or from behind when flipped; x from xMin only when given.
std::string Square(float depth, const char* material, bool flipped = false, float xMin = -100.0f)
{
    // std::to_string writes six decimals, so 10.0f becomes "10.000000".
    const std::string z = std::to_string(depth);
    auto vertex = [&](float x, float y)
    { return "<V=<X=" + std::to_string(x) + "><Y=" + std::to_string(y) + "><Z=" + z + ">>"; };
    // The flipped order reverses the winding, so the square is seen from the other side; with xMin
    // = 0 it covers x only from 0 to 100.
    const std::string corners =
        flipped ? vertex(xMin, -100) + vertex(100, -100) + vertex(100, 100) + vertex(xMin, 100)
                : vertex(xMin, -100) + vertex(xMin, 100) + vertex(100, 100) + vertex(100, -100);
    return std::string("<NML=1.0>\n<Geometry=<Materials=<Material=") + material +
           ">><AVertex=<Count=4><Data=" + corners +
           ">><APolygon=<Count=1><BindingCount=4><Data=<Polygon=<Count=4><Material=0><Index=0><Index=1><"
           "Index=2>"
           "<Index=3>>>>>\n";
}

std::string Object(const char* name, int uid, const char* geometry)
{
    return std::string("<MObject=<MItem=<Id=\"") + name + "\"><UId=" + std::to_string(uid) +
           "><Active>><Object=<Item=<Position=<X=0.0><Y=0.0><Z=0.0>>><Geometry=\"" + geometry + "\">>>";
}

const std::string ParallelLight =
    "<MLight=<MItem=<Id=\"Sun\"><UId=9><Active>><Light=<Item=<Position=<X=0.0><Y=0.0>"
    "<Z=0.0>>><Type=\"Parallel\">>>";
const std::string ShadowLight =
    "<MLight=<MItem=<Id=\"Sun\"><UId=9><Active>><Light=<Item=<Position=<X=0.0><Y=0.0>"
    "<Z=0.0>>><Type=\"Parallel\"><Shadow=\"Map\">>>";
const char* const Diffuse = "<Diffuse=<X=0.5><Y=0.25><Z=0.75><W=1.0>>";
const char* const Self = "<Diffuse=<X=0.5><Y=0.25><Z=0.75><W=1.0>><Self=<X=1.0><Y=0.0><Z=0.0><W=1.0>>";

// A scene whose unit ends it in its first update; ambient light off, the background given.
std::string Scene(const std::string& items, const std::string& globals = "")
{
    // The background X=0.5, Y=0.25, Z=1.0, W=0 reads back as pixel {255, 63, 127, 0} in B, G, R, A
    // order: 1.0 × 255 = 255, 0.25 × 255 = 63.75 becomes 63, and 0.5 × 255 = 127.5 becomes 127.
    // globals is inserted after AmbientIntensity, inside the same Globals block.
    return "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"end.nut\"><Class=\"Director\">>"
           "<Globals=<BackgroundColor=<X=0.5><Y=0.25><Z=1.0><W=0.0>><AmbientColor=<X=0.0><Y=0.0><Z=0.0><W=1."
           "0>>"
           "<AmbientIntensity=0.0>" +
           globals +
           "><Items=<MCamera=<MItem=<Id=\"Cam\"><UId=0><Active>><Camera=<Item=<Position=<X=0.0><Y=0.0><Z=-5."
           "0>>>>>" +
           items + "><CurrentCamera=\"Cam\">>\n";
}

// The wall lies 15 units from the camera, past FogFar, and the expected pixel turns it pure green
// {0, 255, 0, 255}. The empty scene in fog keeps the background colour instead.
const std::string Fog = "<FogNear=1.0><FogFar=2.0><FogColor=<X=0.0><Y=1.0><Z=0.0><W=1.0>>";

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // The braces build the default end iterator; a file that cannot be opened yields an empty
    // vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

Pixel PixelOf(const std::vector<uint8_t>& file, uint32_t x, uint32_t y)
{
    // After 18 header bytes come rows of 64 pixels of 4 bytes each; the width is fixed at 64, so
    // this fits only Run's 64 × 48 frames. For example, (8, 0) is at 18 + 8 × 4 = 50.
    const size_t at = 18 + (size_t(y) * 64 + x) * 4;
    return {file[at], file[at + 1], file[at + 2], file[at + 3]};
}

int ProcessorsOfThisProcess()
{
    cpu_set_t all;
    // A failed affinity query counts as one processor, which makes the many-processor test skip.
    return sched_getaffinity(0, sizeof(all), &all) == 0 ? CPU_COUNT(&all) : 1;
}

// Limits this process to the first processor it may use for one scope. The runs it starts inherit
// the affinity and take one job worker per processor they may use.
class OneProcessor
{
public:
    OneProcessor()
    {
        // If the current set cannot be read, m_set stays false and the destructor restores
        // nothing.
        if (sched_getaffinity(0, sizeof(m_all), &m_all) != 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        // The loop keeps the lowest-numbered CPU the process is allowed to use.
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &m_all))
            {
                CPU_SET(cpu, &one);
                break;
            }
        // m_set records success, so the destructor restores only an affinity it actually changed,
        // and the tests check IsSet before trusting a one-processor run.
        m_set = sched_setaffinity(0, sizeof(one), &one) == 0;
    }
    ~OneProcessor()
    {
        if (m_set)
            sched_setaffinity(0, sizeof(m_all), &m_all);
    }
    // Copying is deleted so the saved set is restored exactly once.
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;
    bool IsSet() const { return m_set; }

private:
    cpu_set_t m_all;
    bool m_set = false;
};

class RaytraceRun : public testing::Test
{
protected:
    void SetUp() override
    {
        directory.WriteFile("end.nut", EndScript);
        directory.WriteFile("wall.nmg", Square(10.0f, Diffuse));
        directory.WriteFile("self.nmg", Square(10.0f, Self));
        // The occluder sits at z = -10, behind the camera at z = -5, so it never appears in the
        // frame; flipped and starting at x = 0, it only shadows the wall's x > 0 half.
        directory.WriteFile("occluder.nmg", Square(-10.0f, Diffuse, true, 0.0f));
    }

    // Runs the scene with "-R out" at 64 x 48 and answers the frame's bytes.
    std::vector<uint8_t> Run(const std::string& scene, const std::vector<std::string>& extra = {})
    {
        directory.WriteFile("scene.nms", scene);
        // Removing out first keeps an earlier Run's frame from being counted, so the listing below
        // sees only this run's files.
        std::filesystem::remove_all(directory.Path() / "out");
        std::vector<std::string> arguments = {"scene.nms",
                                              "-r",
                                              "none",
                                              "-m",
                                              "none",
                                              "-R",
                                              "out",
                                              "-Rw",
                                              "64",
                                              "-Rh",
                                              "48",
                                              "-CC",
                                              KESTRUN_DATA_DIR "/core"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        run = RunKestrun(directory.Path(), arguments);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(directory.Path() / "out"))
            files.push_back(entry.path().filename());
        // The listing must hold exactly one file, the frame numbered 0 with five digits.
        EXPECT_EQ(files, std::vector<std::filesystem::path>{"out_00000.tga"});
        return ReadBytes(directory.Path() / "out" / "out_00000.tga");
    }

    TemporaryDirectory directory;
    KestrunRun run;
};

TEST_F(RaytraceRun, FramesOfSimpleScenesAreWrittenAsThirtyTwoBitTGAFiles)
{
    struct Case
    {
        const char* name;
        std::string scene;
        Pixel expected;
    };
    // Expected pixels are in B, G, R, A order. The lit wall's diffuse 0.5, 0.25, 0.75 gives R 127,
    // G 63, B 191. The self-illuminated wall shows its red Self colour with no lights. Empty
    // scenes keep the background's alpha of 0, while a wall that is hit has alpha 255.
    const Case cases[] = {
        {"empty scene", Scene(""), {255, 63, 127, 0}},
        {"lit wall", Scene(Object("Wall", 1, "wall.nmg") + ParallelLight), {191, 63, 127, 255}},
        {"self-illuminated wall without lights", Scene(Object("Wall", 1, "self.nmg")), {0, 0, 255, 255}},
        {"wall in fog", Scene(Object("Wall", 1, "wall.nmg") + ParallelLight, Fog), {0, 255, 0, 255}},
        {"empty scene in fog", Scene("", Fog), {255, 63, 127, 0}},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> file = Run(c.scene);
        // The size is 18 + 64 × 48 × 4 = 12306 bytes.
        ASSERT_EQ(file.size(), 12306u) << c.name;
        // These are TGA header fields: image type 2 is uncompressed true colour, byte 16 gives 32
        // bits per pixel, and 0x28 in byte 17 means 8 alpha bits with a top-left origin.
        EXPECT_EQ(file[2], 2u) << c.name;
        EXPECT_EQ(file[16], 32u) << c.name;
        EXPECT_EQ(file[17], 0x28u) << c.name;
        for (uint32_t y = 0; y < 48; ++y)
            for (uint32_t x = 0; x < 64; ++x)
                ASSERT_EQ(PixelOf(file, x, y), c.expected) << c.name << " at " << x << ", " << y;
        // The output lines are checked for each case, since that case's Run has just replaced run.
        EXPECT_NE(run.output.find("[H] Raytracing frame 0 (64x48)...\n"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("Raytracing done. Took "), std::string::npos) << run.output;
    }
}

TEST_F(RaytraceRun, AShadowFrameIsTheSameOnOneProcessorOnAllAndOnEveryRun)
{
    const std::string scene =
        Scene(Object("Wall", 1, "wall.nmg") + Object("Occluder", 2, "occluder.nmg") + ShadowLight);
    const std::vector<uint8_t> first = Run(scene);
    ASSERT_EQ(first.size(), 12306u);
    // The top, middle and bottom rows are checked. Column 8 is in the lit half and column 56 is in
    // the occluder's shadow, black with full alpha because ambient light is off.
    for (uint32_t y : {0u, 24u, 47u})
    {
        EXPECT_EQ(PixelOf(first, 8, y), (Pixel{191, 63, 127, 255})) << y;
        EXPECT_EQ(PixelOf(first, 56, y), (Pixel{0, 0, 0, 255})) << y;
    }
    // A second run on all processors must match byte for byte before the one-processor run is
    // compared.
    EXPECT_EQ(Run(scene), first);

    // The guard lasts until the end of the test, so the Run after it starts on one processor.
    const OneProcessor one;
    ASSERT_TRUE(one.IsSet());
    EXPECT_EQ(Run(scene), first);
}

// A headless run is the same whatever the number of job workers: three raytraced frames of a moving
// shadow and the file mixer's sound of them, on every processor this process may use and on one.
TEST_F(RaytraceRun, ThreeFramesAndTheirSoundAreTheSameOnOneProcessorAndOnMany)
{
    // With a single processor both runs would be the same run, so the test skips.
    if (ProcessorsOfThisProcess() < 2)
        GTEST_SKIP() << "one processor: nothing to compare";
    directory.WriteFile("three.nut",
                        "class Director {\n  n = 0;\n"
                        "  function OnSetup(scene) {\n"
                        "    EngineSetFixedDeltaFrame(g_engine, 0.02);\n"
                        "    MixerSoundStart(EngineGetMixer(g_engine), EngineLoadSound(g_engine, \"tone.wav\"));\n"
                        "    ItemSetCommandList(SceneFindItem(scene, \"Occluder\"), \"toposition 0.06,-6,0,0;\");\n"
                        "  }\n"
                        "  function OnUpdate(scene) { if (++n == 3) SceneEnd(scene); }\n}\n");
    std::string samples;
    // 4800 samples at 48000 Hz is 0.1 s of mono 16-bit sound; frame × 13 wraps in uint16_t, giving
    // a ramp that changes on every sample.
    for (uint32_t frame = 0; frame < 4800; ++frame)
        samples += WavFile::U16(uint16_t(frame * 13));
    directory.WriteFile("tone.wav", WavFile().Format(1, 1, 48000, 16).Chunk("data", samples).Build());
    std::string scene = Scene(Object("Wall", 1, "wall.nmg") + Object("Occluder", 2, "occluder.nmg") + ShadowLight);
    // find returns the first "end.nut", the one in the ScriptUnit, and 7 is its length.
    scene.replace(scene.find("end.nut"), 7, "three.nut");
    directory.WriteFile("scene.nms", scene);

    const char* const outputs[] = {"out/out_00000.tga", "out/out_00001.tga", "out/out_00002.tga", "out.wav"};
    auto runOnce = [&]
    {
        std::filesystem::remove_all(directory.Path() / "out");
        // "-m file" with "-Mf out.wav" sends the mixer's output to a file, so the sound is
        // compared alongside the frames.
        run = RunKestrun(directory.Path(), {"scene.nms", "-r", "none", "-m", "file", "-Mf", "out.wav", "-R", "out",
                                            "-Rw", "64", "-Rh", "48", "-CC", KESTRUN_DATA_DIR "/core"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
        // Three updates must give exactly frames 0, 1 and 2.
        EXPECT_FALSE(std::filesystem::exists(directory.Path() / "out" / "out_00003.tga"));
        std::vector<std::vector<uint8_t>> bytes;
        for (const char* output : outputs)
        {
            bytes.push_back(ReadBytes(directory.Path() / output));
            EXPECT_FALSE(bytes.back().empty()) << output;
        }
        return bytes;
    };
    const std::vector<std::vector<uint8_t>> many = runOnce();
    EXPECT_NE(many[0], many[2]) << "the shadow moves";
    // Each 0.02 s fixed step mixes 0.02 × 48000 = 960 sample frames of 4 bytes, so three steps
    // after a 44-byte header make 11564 bytes.
    EXPECT_EQ(many[3].size(), 44u + 3 * 960 * 4) << "three frames of 0.02 s of sound";

    const OneProcessor one;
    ASSERT_TRUE(one.IsSet());
    const std::vector<std::vector<uint8_t>> single = runOnce();
    for (size_t index = 0; index < std::size(outputs); ++index)
        EXPECT_EQ(single[index], many[index]) << outputs[index];
}

TEST_F(RaytraceRun, TheOutputDirectoryIsMadeAtStartUpAndTheGridReachesTheFrame)
{
    directory.WriteFile("scene.nms", Scene(Object("Wall", 1, "wall.nmg") + ParallelLight));
    run = RunKestrun(directory.Path(), {"scene.nms", "-r", "none", "-m", "none", "-R", "frames/deep/out",
                                        "-Rw", "0", "-Rh", "8", "-Raa", "100"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The nested frames/deep/out path does not exist before the run, so finding the file shows the
    // whole path was created.
    const std::vector<uint8_t> file =
        ReadBytes(directory.Path() / "frames" / "deep" / "out" / "out_00000.tga");
    // A width of 0 means the display's, 1280 without a configuration.
    ASSERT_EQ(file.size(), 18u + 1280u * 8u * 4u) << run.output;
    EXPECT_NE(run.output.find("[*] Antialias grid 100 traced as 32.\n"), std::string::npos) << run.output;
}

// A directory that cannot be made is named, the run goes on without its frames and ends with 4,
// unless a stronger reason to fail (a script error: 3) ended it.
TEST_F(RaytraceRun, FramesThatCannotBeWrittenEndTheRunWithFour)
{
    // A regular file named blocker makes the directory blocker/out impossible to create.
    directory.WriteFile("blocker", "a file where the directory would go");
    directory.WriteFile("error.nut", "class Director { function OnUpdate(scene) { null.Fail(); } }\n");
    struct Case
    {
        const char* script;
        int exitCode;
    };
    // end.nut ends cleanly, so the unwritten frames alone decide exit code 4. error.nut fails
    // inside its script, and its code 3 takes precedence.
    for (const Case& c : {Case{"end.nut", 4}, Case{"error.nut", 3}})
    {
        std::string scene = Scene("");
        scene.replace(scene.find("end.nut"), 7, c.script);
        directory.WriteFile("scene.nms", scene);
        run = RunKestrun(directory.Path(), {"scene.nms", "-r", "none", "-m", "none", "-R", "blocker/out",
                                            "-Rw", "8", "-Rh", "8", "-time_live", "5"});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.script << run.output;
        EXPECT_NE(run.output.find("[!] Cannot create the raytrace output directory 'blocker/out'.\n"),
                  std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("[!] Raytracing frame 0 failed.\n"), std::string::npos) << run.output;
        // Said for the first frame, counted for the rest.
        const size_t traced = CountOccurrences(run.output, "[H] Raytracing frame ");
        EXPECT_EQ(CountOccurrences(run.output, "[!] Raytracing frame "), 1u) << run.output;
        EXPECT_EQ(CountOccurrences(run.output, "[!] Cannot write to "), 1u) << run.output;
        EXPECT_NE(run.output.find("[!] " + std::to_string(traced) + " of " + std::to_string(traced) +
                                  " raytraced frames were not written to 'blocker/out'.\n"),
                  std::string::npos)
            << run.output;
    }
}

// One frame of three cannot be written: the others are, and the run's last lines count the one.
TEST_F(RaytraceRun, AFrameThatCannotBeWrittenIsCountedAmongTheFramesTraced)
{
    directory.WriteFile("three.nut", "class Director { n = 0; function OnUpdate(scene) { if (++n == 3) "
                                     "SceneEnd(scene); } }\n");
    std::string scene = Scene(Object("Wall", 1, "wall.nmg"));
    scene.replace(scene.find("end.nut"), 7, "three.nut");
    directory.WriteFile("scene.nms", scene);
    // A directory named out_00001.tga takes the second frame's file name, so only that frame fails
    // to write.
    std::filesystem::create_directories(directory.Path() / "out" / "out_00001.tga");
    run = RunKestrun(directory.Path(), {"scene.nms", "-r", "none", "-m", "none", "-R", "out", "-Rw", "8", "-Rh",
                                        "8", "-CC", KESTRUN_DATA_DIR "/core"});
    // One unwritten frame is enough for exit code 4, while frames 0 and 2 are still written.
    EXPECT_EQ(run.exitCode, 4) << run.output;
    EXPECT_TRUE(std::filesystem::is_regular_file(directory.Path() / "out" / "out_00000.tga"));
    EXPECT_TRUE(std::filesystem::is_regular_file(directory.Path() / "out" / "out_00002.tga"));
    EXPECT_EQ(CountOccurrences(run.output, "[!] Raytracing frame 1 failed.\n"), 1u) << run.output;
    EXPECT_NE(run.output.find("[!] 1 of 3 raytraced frames were not written to 'out'.\n"), std::string::npos)
        << run.output;
}

} // namespace
