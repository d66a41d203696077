#include "audio/WavFile.h"
#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace
{
const char* const SceneFile = "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">><Items>>";

// Plays a sound from the scene's set-up on a fixed 0.02 s clock and ends the run at a frame (0: never).
std::string ToneScript(const char* sound, int endFrame)
{
    return "class S {\n  n = 0;\n"
           "  function OnSetup(s) {\n"
           "    EngineSetFixedDeltaFrame(g_engine, 0.02);\n"
           "    print(\"channel \" + MixerSoundStart(EngineGetMixer(g_engine), EngineLoadSound(g_engine, \"" +
           std::string(sound) +
           "\")));\n  }\n"
           "  function OnUpdate(s) { n++; if (n == " +
           std::to_string(endFrame) + ") SceneEnd(s); }\n}\n";
}

// Mono 48 kHz, 16-bit, every sample 16384.
std::string ToneWav(uint32_t frames)
{
    std::string samples;
    for (uint32_t frame = 0; frame < frames; ++frame)
        samples += WavFile::U16(16384);
    return WavFile().Format(1, 1, 48000, 16).Chunk("data", samples).Build();
}

uint32_t U32At(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

int16_t S16At(const std::string& bytes, size_t at)
{
    return int16_t(uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8));
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Sets or removes an environment variable for one scope (none without a name); the runs inherit it.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value) : m_name(name ? name : "")
    {
        if (!name)
            return;
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (m_name.empty())
            return;
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

struct ToneDirectory
{
    ToneDirectory(int endFrame = 50)
    {
        directory.WriteFile("s.nms", SceneFile);
        directory.WriteFile("s.nut", ToneScript("tone.wav", endFrame));
        directory.WriteFile("tone.wav", ToneWav(24000));
    }
    KestrunRun Run(const std::vector<std::string>& mixer)
    {
        std::vector<std::string> arguments = {"s.nms", "-r", "none", "-CC", KESTRUN_DATA_DIR "/core"};
        arguments.insert(arguments.end(), mixer.begin(), mixer.end());
        return RunKestrun(directory.Path(), arguments);
    }
    TemporaryDirectory directory;
};
} // namespace

// 50 frames of a fixed 0.02 s step are 1 s of clock, so the file holds exactly 1 s of sound:
// the half-second tone at 16384 x 127 x 255 / 32768 on both sides, then silence.
TEST(SoundRun, FileMixerWritesTheSoundOfTheClock)
{
    ToneDirectory tone;
    const KestrunRun run = tone.Run({"-m", "file", "-Mf", "out.wav"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[S] channel 0\n"), std::string::npos) << run.output;
    EXPECT_EQ(Count(run.output, "Fixed mixer step: 3840 bytes (step = 200).\n"), 1u) << run.output;
    EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;

    const std::string wav = ReadAll(tone.directory.Path() / "out.wav");
    ASSERT_EQ(wav.size(), 192044u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(U32At(wav, 4), 192036u);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(U32At(wav, 40), 192000u);
    size_t wrong = 0;
    for (size_t frame = 0; frame < 48000; ++frame)
    {
        const int16_t expected = frame < 24000 ? 16192 : 0;
        if (S16At(wav, 44 + 4 * frame) != expected || S16At(wav, 46 + 4 * frame) != expected)
            ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
}

// Sounds whose step rounds to zero, on a fixed 0.02 s clock: 50 frames at the smallest step last
// 12800 output frames (0.27 s), so by frame 30 (0.6 s) the channel is free and the file silent.
// A sound without samples is refused when started.
TEST(SoundRun, ASoundTooSlowForItsStepEndsAndOneWithoutSamplesIsRefused)
{
    const struct
    {
        const char* description;
        uint32_t rate;
        uint32_t frames;
        const char* pitch;
        std::vector<std::string> lines;
    } cases[] = {
        {"a 100 Hz sound", 100, 50, "1.0", {"[S] channel 0\n", "[S] state 1\n"}},
        {"a pitch below 1/256",
         48000,
         50,
         "0.001",
         {"[S] channel 0\n", "[*] Channel 0: pitch 0.001 is below 1/256, played at the smallest step.\n",
          "[S] state 1\n"}},
        {"a pitch the log's three decimals show as 0",
         48000,
         50,
         "0.0001",
         {"[S] channel 0\n", "[*] Channel 0: pitch 0.0001 is below 1/256, played at the smallest step.\n",
          "[S] state 1\n"}},
        {"a sound of no samples",
         48000,
         0,
         "1.0",
         {"[!] Sound 'tone.wav' cannot be played: it holds no samples.\n", "[S] channel -1\n"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.description);
        TemporaryDirectory directory;
        directory.WriteFile("s.nms", SceneFile);
        directory.WriteFile(
            "s.nut",
            std::string("class S {\n  n = 0;\n  function OnSetup(s) {\n"
                        "    EngineSetFixedDeltaFrame(g_engine, 0.02);\n"
                        "    local mixer = EngineGetMixer(g_engine);\n"
                        "    MixerChannelSetPitch(mixer, 0, ") +
                c.pitch +
                ");\n"
                "    print(\"channel \" + MixerSoundStart(mixer, EngineLoadSound(g_engine, \"tone.wav\")));\n"
                "  }\n  function OnUpdate(s) {\n" +
                // A game that starts a sound it cannot play every frame hears why once.
                (c.frames == 0 ? "    if (n < 3) MixerSoundStart(EngineGetMixer(g_engine), "
                                 "EngineLoadSound(g_engine, \"tone.wav\"));\n"
                               : "") +
                "    if (++n < 30) return;\n"
                "    print(\"state \" + MixerChannelGetState(EngineGetMixer(g_engine), 0));\n"
                "    SceneEnd(s);\n  }\n}\n");
        std::string samples;
        for (uint32_t frame = 0; frame < c.frames; ++frame)
            samples += WavFile::U16(16384);
        directory.WriteFile("tone.wav", WavFile().Format(1, 1, c.rate, 16).Chunk("data", samples).Build());
        const KestrunRun run = RunKestrun(directory.Path(), {"s.nms", "-r", "none", "-m", "file", "-Mf",
                                                             "out.wav", "-CC", KESTRUN_DATA_DIR "/core"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(Count(run.output, "holds no samples"), c.frames == 0 ? 1u : 0u) << run.output;
        size_t at = 0;
        for (const std::string& line : c.lines)
        {
            at = run.output.find(line, at);
            EXPECT_NE(at, std::string::npos) << line << run.output;
        }

        const std::string wav = ReadAll(directory.Path() / "out.wav");
        ASSERT_EQ(wav.size(), 44u + 30u * 3840u);
        EXPECT_EQ(S16At(wav, 44), c.frames > 0 ? 16192 : 0);
        size_t sounding = 0;
        for (size_t frame = 12800; 44 + 4 * frame < wav.size(); ++frame)
            sounding += S16At(wav, 44 + 4 * frame) != 0 || S16At(wav, 46 + 4 * frame) != 0;
        EXPECT_EQ(sounding, 0u);
    }
}

struct DeviceCase
{
    const char* description;
    const char* variable;
    const char* value;
    std::vector<std::string> mixer;
    int exitCode;
    std::vector<std::string> mentioned;
};

const DeviceCase DeviceCases[] = {
    {"the software mixer on the dummy device",
     "SDL_AUDIODRIVER",
     "dummy",
     {"-m", "soft", "-time_live", "1"},
     0,
     {"[S] channel 0\n"}},
    {"an SDL driver that does not exist: the null mixer stands in",
     "SDL_AUDIODRIVER",
     "bogus",
     {"-m", "soft", "-time_live", "1"},
     0,
     {"[!] Mixer 'soft': SDL's audio could not start: ", "bogus", " The run goes on without sound.\n",
      "[S] channel 0\n"}},
    {"an OpenAL driver that does not exist: the null mixer stands in",
     "ALSOFT_DRIVERS",
     "bogus",
     {"-m", "al", "-time_live", "1"},
     0,
     {"[!] Mixer 'al': Failed to open default OpenAL device. The run goes on without sound.\n",
      "[S] channel 0\n"}},
    {"the OpenAL mixer on the null device",
     "ALSOFT_DRIVERS",
     "null",
     {"-m", "al", "-time_live", "1"},
     0,
     {"[H] Starting OpenAL mixer...\n", "Device: OpenAL Soft\n", "[S] channel 0\n"}},
    {"an unwritable output file",
     nullptr,
     nullptr,
     {"-m", "file", "-Mf", "s.nms/out.wav"},
     2,
     {"[!] Could not open the sound output file 's.nms/out.wav': 's.nms' is a file, not a folder.\n"}},
};

class DeviceRunCase : public ::testing::TestWithParam<size_t>
{
};

// Each case is a test of its own, so the runs of a second go side by side.
TEST_P(DeviceRunCase, MixerOpensOrFailsWithAReason)
{
    const DeviceCase& testCase = DeviceCases[GetParam()];
    SCOPED_TRACE(testCase.description);
    ScopedEnvironment environment(testCase.variable, testCase.value);
    ToneDirectory tone(0);
    const KestrunRun run = tone.Run(testCase.mixer);
    EXPECT_EQ(run.exitCode, testCase.exitCode) << run.output;
    for (const std::string& text : testCase.mentioned)
        EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n" << run.output;
    // A stand-in for the device says so in its one line, and nothing else goes wrong.
    if (testCase.exitCode == 0)
    {
        EXPECT_EQ(Count(run.output, "[!]"), Count(testCase.mentioned.front(), "[!]")) << run.output;
    }
}

INSTANTIATE_TEST_SUITE_P(SoundRun, DeviceRunCase, ::testing::Range<size_t>(0, std::size(DeviceCases)));

// Without a driver named, OpenAL looks for a real sound card; on a machine that has none, the run
// goes on to its end without sound.
TEST(SoundRun, OpenALWithoutACardRunsWithoutSound)
{
    ScopedEnvironment environment("ALSOFT_DRIVERS", nullptr);
    ToneDirectory tone(3);
    const KestrunRun run = tone.Run({"-m", "al"});
    if (run.output.find("[!] Mixer 'al': ") == std::string::npos)
        GTEST_SKIP() << "this machine has a sound device OpenAL can open";
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Count(run.output, "[!]"), 1u) << run.output;
    EXPECT_TRUE(HasLine(run.output, "[!] Mixer 'al': Failed to open default OpenAL device. The run goes on without sound."))
        << run.output;
}

// A sound the loader refuses, and one it loads that the software mixer cannot play: each gets its
// "[!]" line, the script gets no channel, and the run goes on to its end.
TEST(SoundRun, UnplayableSoundsAreRefused)
{
    const std::string wide = WavFile().Format(1, 1, 48000, 24).Chunk("data", std::string(30, '\x10')).Build();
    const std::pair<std::string, const char*> cases[] = {
        {wide, "[!] Sound 'bad.wav' cannot be played"},
        {std::string("RIFF\x04\0\0\0WAVE", 12), "[!] Failed to load sound from 'bad.wav'.\n"},
    };
    for (const auto& [content, line] : cases)
    {
        SCOPED_TRACE(line);
        TemporaryDirectory directory;
        directory.WriteFile("s.nms", SceneFile);
        directory.WriteFile("s.nut", ToneScript("bad.wav", 3));
        directory.WriteFile("bad.wav", content);
        const KestrunRun run =
            RunKestrun(directory.Path(),
                       {"s.nms", "-r", "none", "-m", "file", "-Mf", "out.wav", "-CC", KESTRUN_DATA_DIR "/core"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("[S] channel -1\n"), std::string::npos) << run.output;
    }
}

// A shooter firing more sounds than there are channels: every refused shot would say its line; the
// line comes at most once a second, each after the first with how many were refused since. A pitch
// no mixer follows is refused like a negative one.
TEST(SoundRun, RefusedSoundsAreSaidOnceASecondAndAnUnheardPitchIsRefused)
{
    TemporaryDirectory directory;
    directory.WriteFile("s.nms", SceneFile);
    directory.WriteFile("tone.wav", ToneWav(4800));
    directory.WriteFile("s.nut", R"(
class S {
  start = 0; shots = 0; refused = 0;
  function OnSetup(s) {
    local mixer = EngineGetMixer(g_engine), tone = EngineLoadSound(g_engine, "tone.wav");
    for (local i = 0; i < 64; i++) MixerChannelSetLoopMode(mixer, MixerSoundStart(mixer, tone), LoopRepeat);
    MixerChannelSetPitch(mixer, 0, 1e30);
    MixerChannelSetPitch(mixer, 0, -1);
    MixerChannelSetPitch(mixer, 0, 255);
    start = clock();
  }
  function OnUpdate(s) {
    local mixer = EngineGetMixer(g_engine), tone = EngineLoadSound(g_engine, "tone.wav");
    for (local i = 0; i < 5; i++) { shots++; if (MixerSoundStart(mixer, tone) < 0) refused++; }
    if (clock() - start > 2.5) { print("refused " + refused + " of " + shots); SceneEnd(s); }
  }
}
)");
    const KestrunRun run = RunKestrun(directory.Path(), {"s.nms", "-r", "none", "-m", "file", "-Mf", "out.wav", "-CC",
                                                         KESTRUN_DATA_DIR "/core"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(HasLine(run.output, "[*] MixerChannelSetPitch: the value 1e+30 is refused; it must be from 0 to 255."))
        << run.output;
    EXPECT_TRUE(HasLine(run.output, "[*] MixerChannelSetPitch: the value -1 is refused; it must be from 0 to 255."))
        << run.output;
    EXPECT_EQ(Count(run.output, "MixerChannelSetPitch"), 2u) << run.output;
    // The first line, then one a second with the count since: three or four in 2.5 seconds, and
    // with the refusals after the last line, the counts add up to the script's.
    const size_t lines = Count(run.output, "[!] All channels in use");
    EXPECT_GE(lines, 3u) << run.output;
    EXPECT_LE(lines, 4u) << run.output;
    EXPECT_EQ(Count(run.output, "[!] All channels in use.\n"), 1u) << run.output;
    size_t counted = 1;
    const std::string more = "[!] All channels in use (";
    for (size_t at = run.output.find(more); at != std::string::npos; at = run.output.find(more, at + 1))
        counted += std::stoul(run.output.substr(at + more.size()));
    const size_t said = run.output.find("[S] refused ");
    ASSERT_NE(said, std::string::npos) << run.output;
    const size_t refused = std::stoul(run.output.substr(said + 12));
    EXPECT_GT(refused, 100u) << run.output;
    EXPECT_LE(counted, refused) << run.output;
    EXPECT_GT(counted * 2, refused) << run.output; // at most a second's refusals come after the last line
}
