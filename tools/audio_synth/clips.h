#pragma once
// The clips the synthesiser writes, one channel list per clip (one entry: mono, two: stereo).
#include <string>
#include <vector>

#include "audio_synth/dsp.h"

namespace synth {

struct Clip {
  std::string name;  // file name under generated/audio/
  std::vector<Mono> channels;
};

std::vector<Clip> EffectClips();
std::vector<Clip> MusicClips();

}  // namespace synth
