#pragma once
// Small videos made at test time with the `ffmpeg` command, so the repository holds none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testvideos {

// Runs ffmpeg quietly; true when it made `out`.
inline bool Ffmpeg(const std::string& args, const std::string& out) {
  const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y " + args + " '" + out + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0 && std::filesystem::exists(out);
}

// A plain colour for `seconds` at `fps`, H.264 in MP4 (the moov box first, as sites serve them).
inline bool SolidVideo(const std::string& out, int width, int height, const std::string& color = "gray",
                       double seconds = 0.4, int fps = 10) {
  return Ffmpeg("-f lavfi -i color=c=" + color + ":s=" + std::to_string(width) + "x" + std::to_string(height) +
                    ":r=" + std::to_string(fps) + ":d=" + std::to_string(seconds) +
                    " -c:v libx264 -pix_fmt yuv420p -movflags +faststart",
                out);
}

// Half a second of pure red, then half a second of pure blue, at 10 pictures a second.
inline bool RedThenBlue(const std::string& out, int side = 64) {
  const std::string s = std::to_string(side) + "x" + std::to_string(side);
  return Ffmpeg("-f lavfi -i \"color=c=red:s=" + s + ":r=10:d=0.5,format=yuv420p[a];color=c=blue:s=" + s +
                    ":r=10:d=0.5,format=yuv420p[b];[a][b]concat=n=2:v=1:a=0\" -c:v libx264 -pix_fmt yuv420p "
                    "-g 5 -movflags +faststart",
                out);
}

// A moving test picture (every frame differs), for timing runs.
inline bool MovingVideo(const std::string& out, int side, double seconds, int fps = 30) {
  return Ffmpeg("-f lavfi -i testsrc2=s=" + std::to_string(side) + "x" + std::to_string(side) +
                    ":r=" + std::to_string(fps) + ":d=" + std::to_string(seconds) +
                    " -c:v libx264 -pix_fmt yuv420p -movflags +faststart",
                out);
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace testvideos
