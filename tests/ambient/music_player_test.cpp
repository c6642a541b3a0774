/*
 * Tests the random music player on a virtual clock: which track starts, what follows an ending,
 * scene loads, volume and muting, and a player lacking tracks or an audio source. The fixture
 * makes five short clips and builds the scene JSON; the tests then watch the player through its
 * static Instance and its audio source. Clips are made before a scene that names them is loaded,
 * and again after each RestartWorld.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/world.h"
#include "game/ambient/random_music_player.h"
#include "game/session/save_data.h"
#include "support/world_fixture.h"

namespace {

// Half-second tracks so that a few seconds on the virtual clock cover several of them.
engine::AudioClipPtr MakeTrack(const std::string& name) {
  // One channel of 4000 samples at 8000 per second lasts 0.5 s.
  return engine::AudioClip::Create(name, 1, 8000, std::vector<int16_t>(4000, 1000));
}

class MusicPlayer : public testsupport::WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    MakeTracks();
  }
  static void MakeTracks() {
    for (const char* n : {"test/start_a", "test/start_b", "test/music_a", "test/music_b", "test/music_c"}) MakeTrack(n);
  }

  // `startTracks` is pasted in as JSON text, so it must be a whole array, "[]" for none. The
  // source asks for playOnAwake and loop so that the first test can see the player turn both off.
  static std::string SceneWith(const std::string& startTracks) {
    return R"({"objects": [{"name": "Music", "components": [
      {"type": "AudioSource", "playOnAwake": true, "loop": true},
      {"type": "RandomMusicPlayer", "StartTracks": )" +
           startTracks + R"(,
       "MusicTracks": ["test/music_a", "test/music_b", "test/music_c"]}]}]})";
  }

  engine::AudioSource* Source() { return RandomMusicPlayer::Instance->_AudioSource; }
  std::string Playing() { return Source()->clip ? Source()->clip->name() : ""; }
};

const std::set<std::string> kMusic = {"test/music_a", "test/music_b", "test/music_c"};

TEST_F(MusicPlayer, TheFirstTrackComesFromTheStartTracksOrFromTheMusicTracksWhenThereAreNone) {
  struct Case {
    const char* startTracks;
    std::set<std::string> allowed;
  };
  for (const Case& c :
       {Case{R"(["test/start_a", "test/start_b"])", {"test/start_a", "test/start_b"}}, Case{"[]", kMusic}}) {
    SCOPED_TRACE(c.startTracks);
    // The player survives scene loads, so without a new world the second case would still meet the
    // first case's player.
    RestartWorld();
    MakeTracks();
    LoadScene("Menu", SceneWith(c.startTracks));
    ASSERT_NE(RandomMusicPlayer::Instance, nullptr);
    EXPECT_TRUE(Source()->isPlaying());
    EXPECT_FALSE(Source()->loop);
    EXPECT_FALSE(Source()->playOnAwake);
    EXPECT_EQ(c.allowed.count(Playing()), 1u) << Playing();
  }
}

TEST_F(MusicPlayer, WhenATrackEndsAnotherRandomMusicTrackFollowsAtTheNextTick) {
  LoadScene("Menu", SceneWith(R"(["test/start_a"])"));
  ASSERT_EQ(Playing(), "test/start_a");
  std::set<std::string> heard;
  int endings = 0;
  bool silentLastFrame = false;
  for (int frame = 0; frame < 60 * 6; ++frame) {
    world().Frame();
    // A track runs out while the sound moves on at the end of a frame; the next tick follows it up.
    const bool silent = !Source()->isPlaying();
    EXPECT_FALSE(silent && silentLastFrame) << "silent for two frames at frame " << frame;
    // An ending counts at the first sounding frame after a silent one, when the source already
    // holds the next clip.
    if (silentLastFrame && !silent) {
      ++endings;
      EXPECT_EQ(kMusic.count(Playing()), 1u) << Playing();
      heard.insert(Playing());
    }
    silentLastFrame = silent;
  }
  // Six seconds of half-second tracks: about a dozen endings, drawn from more than one track.
  EXPECT_GE(endings, 10);
  // If draws are even among three tracks, ten in a row alike would turn up about once in 20,000
  // runs.
  EXPECT_GE(heard.size(), 2u);
}

TEST_F(MusicPlayer, ThePlayerSurvivesSceneLoadsAndCopiesInLaterScenesRemoveThemselves) {
  LoadScene("Menu", SceneWith("[]"));
  RandomMusicPlayer* first = RandomMusicPlayer::Instance;
  world().RunSeconds(0.2);
  const engine::AudioClip* track = Source()->clip.get();
  const double offset = Source()->time();
  // At about 0.2 s the 0.5 s track has room for the few frames below, so the later comparison of
  // times stays within one track.
  ASSERT_GT(offset, 0.1);

  LoadScene("Menu", SceneWith("[]"));  // the same menu again, with its own player
  // Gives the second scene's player time to remove itself before the players are counted.
  world().Frame();
  world().Frame();
  EXPECT_EQ(world().FindObjectsOfType<RandomMusicPlayer>().size(), 1u);
  EXPECT_EQ(RandomMusicPlayer::Instance, first);
  // The music goes on: same track, further in, not restarted.
  EXPECT_EQ(Source()->clip.get(), track);
  EXPECT_GT(Source()->time(), offset);

  LoadScene("Level", R"({"objects": [{"name": "Ground"}]})");
  world().Frame();
  EXPECT_EQ(RandomMusicPlayer::Instance, first);
  EXPECT_TRUE(Source()->isPlaying());
}

TEST_F(MusicPlayer, TheVolumeStartsFromTheStoredMusicVolumeAndFollowsTheSlider) {
  // Stored before the scene loads, so that the player finds it when it starts.
  SaveData::SetMusicVolume(0.3f);
  LoadScene("Menu", SceneWith("[]"));
  world().RunSeconds(0.25);
  EXPECT_FLOAT_EQ(RandomMusicPlayer::Instance->m_volume, 0.3f);
  EXPECT_FLOAT_EQ(Source()->volume, 0.3f);

  RandomMusicPlayer::Instance->SetVolume(0);
  world().Frame();
  EXPECT_FALSE(Source()->isPlaying());
  // Twice the length of a track, so one still running unheard would have ended by now.
  world().RunSeconds(1);  // stays silent, no track is drawn while muted
  EXPECT_FALSE(Source()->isPlaying());
  // The source has to stand well past the start, or the last check could not tell a fresh track
  // from a resumed one.
  ASSERT_GT(Source()->time(), 0.1);

  RandomMusicPlayer::Instance->SetVolume(0.5f);
  world().Frame();
  EXPECT_TRUE(Source()->isPlaying());
  EXPECT_FLOAT_EQ(Source()->volume, 0.5f);
  EXPECT_EQ(kMusic.count(Playing()), 1u);
  // A fresh track from its start rather than the paused one resumed.
  EXPECT_LT(Source()->time(), 0.05);
}

TEST_F(MusicPlayer, APlayerWithoutTracksOrAudioSourceStaysSilentInsteadOfFailing) {
  // First a source without any track lists, then, in a new world, a track without a source.
  LoadScene("Menu", R"({"objects": [{"name": "Music", "components": [
    {"type": "AudioSource"}, {"type": "RandomMusicPlayer"}]}]})");
  world().RunSeconds(0.5);
  EXPECT_FALSE(Source()->isPlaying());

  RestartWorld();
  MakeTracks();
  LoadScene("Menu2", R"({"objects": [{"name": "Music", "components": [
    {"type": "RandomMusicPlayer", "MusicTracks": ["test/music_a"]}]}]})");
  world().RunSeconds(0.5);
  // Reaching this line is part of the test: half a second of frames has run with a null source.
  EXPECT_EQ(RandomMusicPlayer::Instance->_AudioSource, nullptr);
}

}  // namespace
