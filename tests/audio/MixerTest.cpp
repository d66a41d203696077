/*
 * Checks the base mixer's shared behaviour through nNullMixer, which plays nothing, and through
 * TestMixer, which adds per-channel playing flags and a stored master gain. The null-mixer tests
 * expect every start to be refused and the gain to read zero. They also expect channel records to
 * keep their settings and channels outside the range to be refused. The TestMixer tests drive
 * channel locks, the free-channel search with its once-a-second log line, and mute and unmute. The
 * base class reads all of these through the overridden ChannelGetState and gain accessors.
 */
#include "audio/nNullMixer.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

namespace
{
// A null mixer with a master gain and channels that can be marked playing.
class TestMixer : public nNullMixer
{
public:
    using nNullMixer::nNullMixer;
    // The base class's free-channel search and locking read the playing flags through this
    // override. The invalid index is answered before the array is touched, so -1 or 64 never reads
    // outside it.
    int32_t ChannelGetState(int32_t channel) override
    {
        if (!IsValidChannel(channel))
            return ChannelStateInvalid;
        return playing[channel] ? ChannelStatePlaying : ChannelStateStopped;
    }
    void SetMasterGain(float value) override { gain = value; }
    float GetMasterGain() override { return gain; }

    // One flag per channel, all false to start, so every channel reads stopped until a test marks
    // it.
    bool playing[ChannelCount] = {};
    // A starting gain other than 0 and 1, so Unmute can be seen restoring it: Mute sets 0 and
    // Unmute brings back 0.7.
    float gain = 0.7f;
};
} // namespace

TEST(NullMixer, EveryChannelStaysStoppedAndTheGainReadsZero)
{
    nNullMixer mixer(nullptr);
    // Opening needs no engine, so the null engine pointer is enough here.
    EXPECT_TRUE(mixer.Open());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mixer.SoundStart(nullptr), 0);
    EXPECT_FLOAT_EQ(mixer.GetMasterGain(), 0.0f);
    for (int32_t channel = 0; channel < nMixer::ChannelCount; ++channel)
        EXPECT_EQ(mixer.ChannelGetState(channel), ChannelStateStopped);
    // The null mixer offers no streaming: StreamStart gives -1 and a channel stream cannot start.
    EXPECT_EQ(mixer.StreamStart(nSampleFormat()), -1);
    EXPECT_FALSE(mixer.ChannelStartStream(0, nSampleFormat()));
}

TEST(NullMixer, ChannelRecordsKeepTheirSettings)
{
    nNullMixer mixer(nullptr);
    // The pointer is read again after the setters, so they must change this same record in place.
    // A fresh record sits at panning 0.5.
    const nMixerChannel* record = mixer.GetChannel(5);
    ASSERT_NE(record, nullptr);
    EXPECT_FLOAT_EQ(record->panning, 0.5f);
    mixer.ChannelSetPitch(5, 2.0f);
    mixer.ChannelSetGain(5, 0.5f);
    mixer.ChannelSetPanning(5, 1.0f);
    mixer.ChannelSetLoopMode(5, LoopRepeat);
    mixer.ChannelSetLoopPosition(5, 99);
    EXPECT_FLOAT_EQ(record->pitch, 2.0f);
    EXPECT_FLOAT_EQ(record->gain, 0.5f);
    EXPECT_FLOAT_EQ(record->panning, 1.0f);
    EXPECT_EQ(record->loopMode, uint32_t(LoopRepeat));
    EXPECT_EQ(record->loopPosition, 99u);
}

TEST(NullMixer, ChannelsOutsideTheRangeAreRefused)
{
    nNullMixer mixer(nullptr);
    // Values on both sides of 0..63, including the most negative int. Each query must refuse, and
    // each setter must return without touching any record.
    for (int32_t channel : {-1, 64, 1000, INT32_MIN})
    {
        EXPECT_FALSE(mixer.ChannelStart(channel, nullptr));
        EXPECT_FALSE(mixer.ChannelStop(channel));
        EXPECT_EQ(mixer.ChannelGetState(channel), ChannelStateInvalid);
        EXPECT_FALSE(mixer.ChannelOpenStream(channel, nSampleFormat()));
        mixer.ChannelSetPitch(channel, 2.0f);
        mixer.ChannelSetGain(channel, 2.0f);
        mixer.ChannelSetPanning(channel, 2.0f);
        mixer.ChannelSetLoopMode(channel, LoopRepeat);
        mixer.ChannelSetLoopPosition(channel, 1);
        EXPECT_EQ(mixer.ChannelGetSound(channel), nullptr);
        EXPECT_FALSE(mixer.ChannelTryLock(channel));
        mixer.ChannelUnlock(channel);
        EXPECT_FALSE(mixer.ChannelIsLocked(channel));
        EXPECT_EQ(mixer.GetChannel(channel), nullptr);
    }
}

TEST(Mixer, LocksReserveChannelsWithoutChangingTheirState)
{
    TestMixer mixer(nullptr);
    // A try-lock succeeds once, and a second try on a held lock fails.
    EXPECT_TRUE(mixer.ChannelTryLock(0));
    EXPECT_FALSE(mixer.ChannelTryLock(0));
    EXPECT_EQ(mixer.ChannelLock(), -1); // channel 0 is the free one, and it is locked
    mixer.ChannelUnlock(0);
    // Once unlocked, ChannelLock picks channel 0 again and holds it.
    EXPECT_EQ(mixer.ChannelLock(), 0);
    EXPECT_TRUE(mixer.ChannelIsLocked(0));
    // Locking only reserves the channel; it is still reported stopped, not playing.
    EXPECT_EQ(mixer.ChannelGetState(0), ChannelStateStopped);
    mixer.ChannelUnlockAll();
    EXPECT_FALSE(mixer.ChannelIsLocked(0));
}

// Refusals within a second of the line are counted for the next one (the run's row checks that).
TEST(Mixer, NoFreeChannelIsLoggedAtMostOnceASecond)
{
    CapturedLog log;
    TestMixer mixer(nullptr);
    // Every one of the 64 channels reads playing, so no channel is free.
    std::fill(std::begin(mixer.playing), std::end(mixer.playing), true);
    EXPECT_EQ(mixer.FindFreeChannel(), -1);
    EXPECT_EQ(mixer.SoundStart(nullptr), -1);
    EXPECT_EQ(mixer.ChannelLock(), -1);
    // Three refusals within the same second produce a single line.
    EXPECT_EQ(log.text, "[!] All channels in use.\n");
    // Freeing only the last channel shows the search reaches index 63.
    mixer.playing[63] = false;
    EXPECT_EQ(mixer.FindFreeChannel(), 63);
}

TEST(Mixer, MuteTwiceKeepsTheFirstGain)
{
    TestMixer mixer(nullptr);
    mixer.Mute();
    EXPECT_TRUE(mixer.IsMuted());
    EXPECT_FLOAT_EQ(mixer.gain, 0.0f);
    // A second Mute while muted must not store the zero gain as the one to restore.
    mixer.Mute();
    mixer.Unmute();
    EXPECT_FALSE(mixer.IsMuted());
    EXPECT_FLOAT_EQ(mixer.gain, 0.7f);

    // Unmute without an earlier Mute sets the gain to 1.0 rather than keeping 0.7.
    TestMixer unmuted(nullptr);
    unmuted.Unmute();
    EXPECT_FLOAT_EQ(unmuted.gain, 1.0f);
}
