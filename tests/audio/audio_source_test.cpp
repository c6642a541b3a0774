// Audio sources in a headless world: the silent backend keeps time with the frames, so a clip
// ends when it would have ended on a speaker, faster at a higher pitch, never when looping.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "support/world_fixture.h"

namespace {

using engine::AudioClip;
using engine::AudioClipPtr;
using engine::AudioSource;

// A quiet tone of the given length, registered under `name` like a loaded asset.
AudioClipPtr Tone(const std::string& name, double seconds, int rate = 8000) {
  // Rounding keeps a length with no exact binary form, such as 0.3 s, at the intended 2400 samples
  // even if the product falls just short.
  std::vector<int16_t> s(static_cast<size_t>(std::lround(seconds * rate)));
  // The peak of 8000 is about a quarter of full scale, and 0.3 radians per sample at 8000 Hz is a
  // tone of roughly 382 Hz.
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(8000 * std::sin(i * 0.3));
  return AudioClip::Create(name, 1, rate, std::move(s));
}

class AudioSourceTest : public testsupport::WorldFixture {
 protected:
  // Turns `playOnAwake` off and assigns the clip only afterwards, so nothing sounds until a test
  // asks for it. The world holds the object, so the returned pointer is of no use once that object
  // is destroyed.
  AudioSource* Speaker(AudioClipPtr clip, const std::string& name = "Speaker") {
    auto* s = world().CreateObject(name)->AddComponent<AudioSource>();
    s->playOnAwake = false;
    s->clip = std::move(clip);
    return s;
  }
};

TEST_F(AudioSourceTest, HeadlessWorldsUseTheSilentBackend) {
  auto* system = world().GetSystem<engine::AudioSystem>();
  ASSERT_NE(system, nullptr);
  EXPECT_STREQ(system->backendName(), "silent");
}

TEST_F(AudioSourceTest, ClipPlaysForItsLengthDividedByPitchOrForeverWhenLooping) {
  struct Case {
    const char* name;
    double clipSeconds;
    float pitch;
    bool loop;
    double stillPlayingAt, checkAgainAt;
    bool playingAtTheEnd;
  };
  // The expected end is the clip length divided by the pitch, for instance 0.5 / 0.5 = 1 s, and
  // the checks lie 0.05 s on either side of it. The looping case is checked after several passes
  // instead.
  const Case cases[] = {
      {"plain", 1.0, 1.0f, false, 0.95, 1.05, false},
      {"pitch 2 ends after half", 1.0, 2.0f, false, 0.45, 0.55, false},
      {"pitch 0.5 lasts twice as long", 0.5, 0.5f, false, 0.95, 1.05, false},
      {"loop keeps playing", 0.5, 1.0f, true, 1.6, 3.3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioSource* s = Speaker(Tone(std::string("tone/") + c.name, c.clipSeconds), c.name);
    s->pitch = c.pitch;
    s->loop = c.loop;
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    world().RunSeconds(c.stillPlayingAt);
    EXPECT_TRUE(s->isPlaying());
    // Both times in the table count from Play, so only the difference is run here: 0.1 s in the
    // plain case.
    world().RunSeconds(c.checkAgainAt - c.stillPlayingAt);
    EXPECT_EQ(s->isPlaying(), c.playingAtTheEnd);
    if (c.loop) {
      // The play head wraps with each pass and must never reach the clip's full length, however
      // long the loop has run.
      EXPECT_LT(s->time(), c.clipSeconds);
    }
    s->Stop();
  }
}

TEST_F(AudioSourceTest, PitchChangedMidwayAppliesToTheRestOfTheClip) {
  AudioSource* s = Speaker(Tone("tone/1s", 1.0));
  s->Play();
  world().RunSeconds(0.5);
  s->pitch = 2;  // the remaining half second of clip now takes a quarter second
  // Half a second of clip at pitch 2 lasts 0.25 s, so the source is still playing after 0.2 s and
  // done by 0.3 s.
  world().RunSeconds(0.2);
  EXPECT_TRUE(s->isPlaying());
  world().RunSeconds(0.1);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, SoundRunsInRealTimeWhileTheGameIsFrozen) {
  // Pausing the game with the time scale must not hang the music or a click.
  AudioSource* s = Speaker(Tone("tone/1s", 1.0));
  // With scaled time the play head would stand still here and the 1 s clip would still be playing
  // after 1.1 s.
  engine::Time::timeScale = 0;
  s->Play();
  world().RunSeconds(1.1);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, PauseHoldsThePlayHeadAndUnPauseContinuesFromIt) {
  AudioSource* s = Speaker(Tone("tone/1s", 1.0));
  s->Play();
  world().RunSeconds(0.5);
  s->Pause();
  // A paused source reports that it is not playing, just like one that has ended; `isPlaying()`
  // alone cannot tell the two apart.
  EXPECT_FALSE(s->isPlaying());
  // Longer than the whole clip, so a play head that kept moving would not be found near 0.5
  // afterwards.
  world().RunSeconds(2.0);
  EXPECT_NEAR(s->time(), 0.5, 0.02);
  s->UnPause();
  EXPECT_TRUE(s->isPlaying());
  // Brings the play head to about 0.95 s of 1 s; the next 0.1 s takes it past the end.
  world().RunSeconds(0.45);
  EXPECT_TRUE(s->isPlaying());
  world().RunSeconds(0.1);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, PlayRestartsFromTheBeginningAlsoAfterAPause) {
  // The music player relies on this: a paused source that is played again starts a track anew.
  AudioSource* s = Speaker(Tone("tone/1s", 1.0));
  s->Play();
  world().RunSeconds(0.7);
  s->Pause();
  s->Play();
  // Had Play resumed at 0.7 s, the clip would have ended by now. A fresh start puts the play head
  // at 0.5 s.
  world().RunSeconds(0.5);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.5, 0.02);
}

TEST_F(AudioSourceTest, OneShotsOverlapWithoutTouchingTheClipAndEndOnTheirOwn) {
  AudioClipPtr bed = Tone("tone/bed", 0.5);
  AudioSource* s = Speaker(bed);
  s->loop = true;
  s->Play();
  s->PlayOneShot(Tone("tone/short", 0.3), 0.5f);
  s->PlayOneShot(Tone("tone/long", 0.6));
  EXPECT_EQ(s->clip, bed);
  // Both shots, 0.3 s and 0.6 s long, are over by now, so only the looping bed can keep the source
  // playing.
  world().RunSeconds(1.0);
  EXPECT_TRUE(s->isPlaying());  // the looping clip goes on after both shots ended
  s->loop = false;
  // With looping off the bed finishes its current pass, which takes 0.5 s at most.
  world().RunSeconds(0.6);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, OneShotCountsAsPlayingUntilItEnds) {
  // The source has no clip at all, so `isPlaying()` can only be reporting the one-shot.
  AudioSource* s = Speaker(nullptr);
  s->PlayOneShot(Tone("tone/horn", 0.4));
  EXPECT_TRUE(s->isPlaying());
  world().RunSeconds(0.35);
  EXPECT_TRUE(s->isPlaying());
  world().RunSeconds(0.1);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->clip, nullptr);
}

TEST_F(AudioSourceTest, StopSilencesTheClipAndEveryOneShot) {
  AudioSource* s = Speaker(Tone("tone/1s", 1.0));
  s->Play();
  s->PlayOneShot(Tone("tone/shot", 1.0));
  // No frame runs before the checks, so Stop has to take effect at once. It sets the play head to
  // zero, whereas Pause keeps it.
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->time(), 0);
}

TEST_F(AudioSourceTest, AssigningAnotherClipStopsTheOldOneAndPlayStartsTheNew) {
  AudioSource* s = Speaker(Tone("tone/first", 2.0));
  s->Play();
  world().RunSeconds(0.5);
  s->clip = Tone("tone/second", 0.3);
  // The source gets one frame to notice the new clip. The old one had 1.5 s left, so it cannot
  // have ended by itself.
  world().RunFrames(1);
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  world().RunSeconds(0.25);
  EXPECT_TRUE(s->isPlaying());
  world().RunSeconds(0.1);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, DisablingStopsAndADisabledSourceRefusesToPlay) {
  AudioSource* s = Speaker(Tone("tone/1s", 1.0));
  s->Play();
  // Disabling stops the sound without waiting for a frame. Play and PlayOneShot are then both
  // tried, and the log line names the object by the default name that Speaker gives it.
  s->SetEnabled(false);
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  s->PlayOneShot(s->clip);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(engine::Log::Contains("inactive or disabled audio source at Speaker"));
}

TEST_F(AudioSourceTest, PlayOnAwakePlaysWhenEnabledAgain) {
  AudioSource* s = Speaker(Tone("tone/1s", 1.0));
  s->playOnAwake = true;
  // Nobody calls Play here: switching the object off and on again is what starts the clip.
  s->object().SetActive(false);
  s->object().SetActive(true);
  EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioSourceTest, DestroyingAPlayingSourceMidFrameIsSafe) {
  AudioSource* s = Speaker(Tone("tone/1s", 1.0));
  s->Play();
  s->PlayOneShot(Tone("tone/shot", 1.0));
  // `s` must not be used from here on. The frames that follow let the audio system run without the
  // source, and the new source then shows that clips still start and end on time.
  world().Destroy(&s->object());
  world().RunFrames(3);
  AudioSource* next = Speaker(Tone("tone/again", 0.2), "Next");
  next->Play();
  world().RunSeconds(0.3);
  EXPECT_FALSE(next->isPlaying());
}

TEST_F(AudioSourceTest, CopiesOfAnObjectShareItsClip) {
  AudioSource* s = Speaker(Tone("tone/made in code", 0.5));
  engine::Object* copy = world().Instantiate(s->object());
  ASSERT_NE(copy, nullptr);
  auto* cs = copy->GetComponent<AudioSource>();
  ASSERT_NE(cs, nullptr);
  // Compares pointers: the copy refers to the same clip, not to a second one with equal samples.
  EXPECT_EQ(cs->clip, s->clip);
  // A component that does not set this field plays on awake, so false here shows that the copy
  // took the source's setting.
  EXPECT_FALSE(cs->playOnAwake);
}

TEST_F(AudioSourceTest, SceneFileNamesAGeneratedClipAndPlaysItOnAwake) {
  LoadScene("Horns", R"({"objects": [
    {"name": "Horn", "components": [{"type": "AudioSource", "clip": "audio/horn_2.wav", "volume": 0.7}]},
    {"name": "Quiet", "components": [{"type": "AudioSource", "clip": "audio/horn_2.wav", "playOnAwake": false}]},
    {"name": "Ear", "components": [{"type": "AudioListener"}]}
  ]})");
  // Horn leaves out `playOnAwake` and starts by itself; Quiet uses the same clip but turns it off.
  auto* horn = world().Find("Horn")->GetComponent<AudioSource>();
  auto* quiet = world().Find("Quiet")->GetComponent<AudioSource>();
  ASSERT_TRUE(horn->clip);
  EXPECT_EQ(horn->clip, quiet->clip);  // loaded once
  EXPECT_FLOAT_EQ(horn->volume, 0.7f);
  EXPECT_TRUE(horn->isPlaying());
  EXPECT_FALSE(quiet->isPlaying());
  // Takes the length from the loaded clip, so the test still holds if the asset gets longer or
  // shorter.
  world().RunSeconds(horn->clip->length() + 0.05);
  EXPECT_FALSE(horn->isPlaying());
}

TEST_F(AudioSourceTest, SceneNamingAMissingClipFailsToLoadAndSaysWhich) {
  // The JSON itself is valid, so the load can fail only in building the scene from it.
  const auto doc = engine::Json::parse(R"({"objects": [
    {"name": "Horn", "components": [{"type": "AudioSource", "clip": "audio/no_such_horn.wav"}]}]})");
  EXPECT_FALSE(world().LoadSceneFromJson("Broken", doc));
  EXPECT_TRUE(engine::Log::Contains("audio/no_such_horn.wav"));
}

TEST(AudioClipLoading, NamesOutsideTheAssetsAreRefused) {
  engine::AudioClip::ResetStatics();
  // The third name begins inside the assets but climbs two levels, which comes out as ../x.wav;
  // checking only the start of a name would let it through.
  for (const char* name : {"../secret.wav", "/etc/passwd", "audio/../../x.wav", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(engine::AudioClip::Load(name), nullptr);
  }
}

TEST(AudioClipLoading, ANameWithoutExtensionFindsTheWavFile) {
  engine::AudioClip::ResetStatics();
  auto clip = engine::AudioClip::Load("audio/click");
  ASSERT_NE(clip, nullptr);
  // Pointer equality shows that the second call returns the clip already loaded and does not
  // decode the file again.
  EXPECT_EQ(clip, engine::AudioClip::Load("audio/click"));
  EXPECT_EQ(clip->channels(), 1);
}

}  // namespace
