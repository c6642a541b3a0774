// varnok_synth OUTDIR: writes every sound of the game as WAV into OUTDIR, then OUTDIR/.stamp so
// the build knows the set is complete. Nothing is downloaded; every clip is computed here.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "audio_synth/clips.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "varnok_synth: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  std::vector<synth::Clip> clips = synth::EffectClips();
  for (auto& c : synth::MusicClips()) clips.push_back(std::move(c));
  for (const auto& clip : clips) {
    std::vector<const synth::Mono*> channels;
    for (const auto& ch : clip.channels) channels.push_back(&ch);
    const std::string path = (dir / clip.name).string();
    if (!synth::WriteWav(path, channels)) {
      std::fprintf(stderr, "varnok_synth: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  FILE* stamp = std::fopen((dir / ".stamp").c_str(), "w");
  if (!stamp) return 1;
  std::fprintf(stamp, "%zu clips\n", clips.size());
  std::fclose(stamp);
  return 0;
}
