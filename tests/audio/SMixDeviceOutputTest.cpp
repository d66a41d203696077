/*
 * Tests the software mixer's device output. The mixer writes fixed-size buffers to an nWaveOut and
 * gets each one back through ReclaimBuffer, keeping a queue of free buffers. A fake device records
 * the written pointers and returns one only when the test calls Complete, so the queue can be
 * stepped through by hand. The SDL tests choose the driver through SDL_AUDIODRIVER: "dummy" plays
 * without hardware, and an unknown name makes Open fail with a reason.
 */
#include "SMixFixture.h"
#include "platform/nWaveOutSDL.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
// Keeps the handed buffers and plays them when the test says so.
class FakeWaveOut : public nWaveOut
{
public:
    // Written pointers go into a vector the test owns, so they stay readable after the device is
    // moved into the fixture.
    explicit FakeWaveOut(std::vector<const uint8_t*>& written) : m_written(written) {}
    bool Open(nWaveOutClient* client, nString&) override
    {
        m_client = client;
        return true;
    }
    bool Write(const uint8_t* buffer, uint32_t size) override
    {
        // Each buffer the mixer hands over must be exactly BufferSize bytes.
        EXPECT_EQ(size, nSMixMixer::BufferSize);
        m_written.push_back(buffer);
        return true;
    }
    void Close() override { m_client = nullptr; }
    // Hands a buffer back the way a real device does after playing it. This needs Open to have
    // stored the client first.
    void Complete(const uint8_t* buffer) { m_client->ReclaimBuffer(buffer); }

private:
    std::vector<const uint8_t*>& m_written;
    nWaveOutClient* m_client = nullptr;
};
} // namespace

TEST(SMixDeviceOutput, BuffersCycleThroughTheFreeQueue)
{
    CapturedLog log;
    std::vector<const uint8_t*> written;
    auto device = std::make_unique<FakeWaveOut>(written);
    // The raw pointer is taken before ownership moves into the fixture and stays valid while the
    // fixture lives.
    FakeWaveOut* fake = device.get();
    SMixFixture f(std::move(device));
    ASSERT_TRUE(f.mixer.Open());
    EXPECT_EQ(f.mixer.GetFreeBufferCount(), 8u);

    // Without a step every free buffer is filled at once.
    f.mixer.Update();
    ASSERT_EQ(written.size(), 8u);
    EXPECT_EQ(f.mixer.GetFreeBufferCount(), 0u);
    // With no free buffer left, an update writes nothing.
    f.mixer.Update();
    EXPECT_EQ(written.size(), 8u);
    // Completing buffer 3 before buffer 0 makes buffer 3 the oldest free one, which is the one
    // expected to be reused below.
    fake->Complete(written[3]);
    fake->Complete(written[0]);
    EXPECT_EQ(f.mixer.GetFreeBufferCount(), 2u);

    // With a step one step goes into the oldest free buffer per update.
    f.mixer.SetFixedStep(160);
    for (int frame = 0; frame < 5; ++frame)
        f.mixer.Update();
    EXPECT_EQ(written.size(), 8u);
    f.mixer.Update();
    ASSERT_EQ(written.size(), 9u);
    EXPECT_EQ(written[8], written[3]);
    EXPECT_EQ(f.mixer.GetFreeBufferCount(), 1u);

    const uint8_t stranger[4] = {};
    // A pointer that is not one of the mixer's buffers is refused with a log line and leaves the
    // free count unchanged.
    f.mixer.ReclaimBuffer(stranger);
    EXPECT_NE(log.text.find("[!] Could not reclaim specified buffer.\n"), std::string::npos);
    EXPECT_EQ(f.mixer.GetFreeBufferCount(), 1u);
}

TEST(SMixDeviceOutput, DummySdlDevicePlaysAndReclaimsAndClosesPromptly)
{
    // SDL's dummy driver consumes audio without a sound card, so the real device path runs
    // anywhere.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SMixFixture f(std::make_unique<nWaveOutSDL>());
    ASSERT_TRUE(f.mixer.Open());
    f.mixer.ChannelSetLoopMode(0, LoopRepeat);
    // A looping tone keeps the channel supplied for as many updates as the device asks for.
    f.mixer.ChannelStart(0, f.MakeSound(std::vector<int16_t>(480, 1000)));
    f.mixer.Update();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // The device thread returns buffers on its own, so the test polls every 5 ms for up to three
    // seconds.
    while (f.mixer.GetFreeBufferCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(f.mixer.GetFreeBufferCount(), 0u);
    f.mixer.Update();
    f.mixer.Close();
    // Reopening after Close must succeed, so Close has to release the device fully and return.
    ASSERT_TRUE(f.mixer.Open());
    f.mixer.Update();
}

TEST(SMixDeviceOutput, DeviceThatCannotOpenGivesTheReason)
{
    CapturedLog log;
    // SDL knows no driver by this name, so opening the device fails.
    setenv("SDL_AUDIODRIVER", "bogus", 1);
    SMixFixture f(std::make_unique<nWaveOutSDL>());
    EXPECT_FALSE(f.mixer.Open());
    // The failure is not logged as an error. Its reason is kept for the caller, and the reason
    // names the driver.
    EXPECT_EQ(log.text.find("[!] "), std::string::npos) << "the caller says what the run does without sound";
    EXPECT_NE(std::string(f.mixer.GetOpenFailure().GetText()).find("bogus"), std::string::npos)
        << f.mixer.GetOpenFailure().GetText();
    // An update after a failed open must do nothing harmful.
    f.mixer.Update();
    // setenv changes the whole process, so the dummy driver is restored for any later test.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}
