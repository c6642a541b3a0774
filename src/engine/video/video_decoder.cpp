#include "engine/video/video_decoder.h"

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <mutex>
#include <string>
#include <utility>

// The browser build has no FFmpeg: the page never decodes a video file itself.
#ifndef __EMSCRIPTEN__
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/version.h>
#include <libavformat/avformat.h>
#include <libavformat/version.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/macros.h>
#include <libavutil/version.h>
#include <libswscale/swscale.h>
#include <libswscale/version.h>
}
#endif

#include "engine/core/scene.h"

namespace engine::video {
#ifndef __EMSCRIPTEN__
namespace {

// The FFmpeg libraries and the hundred more they bring are opened the first time a video is
// played or asked about, not when the game starts: loading them costs every start of the
// program some 40 ms, and most runs never show a video.
#define VARNOK_AV_FUNCTIONS(X)             \
  X(kFormat, avformat_alloc_context)       \
  X(kFormat, avformat_open_input)          \
  X(kFormat, avformat_find_stream_info)    \
  X(kFormat, av_find_best_stream)          \
  X(kFormat, avformat_close_input)         \
  X(kFormat, av_read_frame)                \
  X(kFormat, av_seek_frame)                \
  X(kFormat, avformat_seek_file)           \
  X(kFormat, av_find_input_format)         \
  X(kCodec, avcodec_find_decoder)          \
  X(kCodec, avcodec_get_name)              \
  X(kCodec, avcodec_alloc_context3)        \
  X(kCodec, avcodec_parameters_to_context) \
  X(kCodec, avcodec_open2)                 \
  X(kCodec, avcodec_free_context)          \
  X(kCodec, avcodec_receive_frame)         \
  X(kCodec, avcodec_send_packet)           \
  X(kCodec, avcodec_flush_buffers)         \
  X(kCodec, avcodec_find_decoder_by_name)  \
  X(kCodec, av_packet_alloc)               \
  X(kCodec, av_packet_free)                \
  X(kCodec, av_packet_unref)               \
  X(kFormat, av_guess_frame_rate)          \
  X(kUtil, av_frame_alloc)                 \
  X(kUtil, av_frame_free)                  \
  X(kUtil, av_frame_unref)                 \
  X(kUtil, av_log_set_level)               \
  X(kUtil, av_strerror)                    \
  X(kUtil, av_fourcc_make_string)          \
  X(kScale, sws_getCachedContext)          \
  X(kScale, sws_scale)                     \
  X(kScale, sws_freeContext)

// The order is also the loading order, and the values index both the file names and the handles in
// Ffmpeg(), so the three must stay in step.
enum Library { kUtil, kCodec, kFormat, kScale, kLibraries };

struct Av {
// Each member takes its type from the real declaration. decltype does not evaluate its operand, so
// the program gains no link-time need for the library.
#define X(lib, fn) decltype(&::fn) fn = nullptr;
  VARNOK_AV_FUNCTIONS(X)
#undef X
  bool ready = false;
  std::string error;  // why not, when not ready
};

// Kept apart from the table so that asking whether the libraries were opened does not itself open
// them. It is set as loading begins, so it is true even when loading fails.
std::atomic<bool> gOpened{false};

// Loads the libraries once, whichever thread comes first; others wait for it to finish. A failure
// is remembered and not tried again. The handles are never closed, so the pointers stay good until
// the program ends.
const Av& Ffmpeg() {
  static Av av;
  static std::once_flag once;
  std::call_once(once, [] {
    gOpened = true;
    // Util first: the others find their own dependencies already in the process.
    const char* const files[kLibraries] = {"libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
                                           "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
                                           "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
                                           "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR)};
    void* handles[kLibraries] = {};
    for (int i = 0; i < kLibraries; ++i) {
      // The file names carry the major versions of the headers compiled against, because the code
      // reads FFmpeg's structs directly and their layout may change between majors. RTLD_LOCAL
      // keeps the symbols out of the global scope, which is why each is looked up through its own
      // handle.
      handles[i] = dlopen(files[i], RTLD_NOW | RTLD_LOCAL);
      if (!handles[i]) {
        const char* why = dlerror();
        av.error = std::string("the video libraries cannot be loaded (") + (why ? why : files[i]) + ")";
        return;
      }
    }
#define X(lib, fn)                                                                       \
  av.fn = reinterpret_cast<decltype(&::fn)>(dlsym(handles[lib], #fn));                   \
  if (!av.fn) {                                                                          \
    av.error = std::string("the video libraries lack ") + #fn + " (" + files[lib] + ")"; \
    return;                                                                              \
  }
    VARNOK_AV_FUNCTIONS(X)
#undef X
    // FFmpeg writes its own complaints to stderr; ours go to the game log, one line per file.
    av.av_log_set_level(AV_LOG_QUIET);
    // Set last, so a table that lacks even one function never counts as ready.
    av.ready = true;
  });
  return av;
}

// Needs a loaded table, so it is for use only after the ready check.
std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  Ffmpeg().av_strerror(code, text, sizeof text);
  return text;
}

// Owners for the library's objects so every way out of the worker frees them.
struct Demuxer {
  AVFormatContext* ctx = nullptr;
  ~Demuxer() {
    if (ctx) Ffmpeg().avformat_close_input(&ctx);
  }
};
struct Codec {
  AVCodecContext* ctx = nullptr;
  ~Codec() {
    if (ctx) Ffmpeg().avcodec_free_context(&ctx);
  }
};
// Packet and Frame allocate as they are constructed, so they too may be created only once the
// table is ready.
struct Packet {
  AVPacket* p = Ffmpeg().av_packet_alloc();
  ~Packet() { Ffmpeg().av_packet_free(&p); }
};
struct Frame {
  AVFrame* f = Ffmpeg().av_frame_alloc();
  ~Frame() { Ffmpeg().av_frame_free(&f); }
};
struct Scaler {
  SwsContext* ctx = nullptr;
  ~Scaler() {
    if (ctx) Ffmpeg().sws_freeContext(ctx);
  }
};

// FFmpeg polls this during blocking reads, and a non-zero answer makes it give up. The pointer is
// the decoder's stop flag.
int Interrupt(void* opaque) { return static_cast<std::atomic<bool>*>(opaque)->load() ? 1 : 0; }

}  // namespace
#endif  // __EMSCRIPTEN__

VideoDecoder::VideoDecoder(std::string path, int outputWidth, int outputHeight, bool loop)
    : path_(std::move(path)), askedWidth_(outputWidth), askedHeight_(outputHeight), loop_(loop) {
#ifdef __EMSCRIPTEN__
  Fail("this build decodes no video files");
#else
  worker_ = std::thread([this] { Run(); });
#endif
}

VideoDecoder::~VideoDecoder() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so that the worker cannot check the flag, miss the change and then go to
    // sleep after the notification has passed. The join comes last because the worker uses this
    // object until it returns.
    stop_ = true;
  }
  room_.notify_all();
  if (worker_.joinable()) worker_.join();
}

std::string VideoDecoder::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

void VideoDecoder::Fail(std::string message) {
  {
    std::lock_guard lock(mutex_);
    error_ = std::move(message);
  }
  // The state changes after the text is stored, so whoever sees Failed finds the reason already
  // there.
  state_ = State::Failed;
}

bool VideoDecoder::WaitForRoom() {
  std::unique_lock lock(mutex_);
  // Stopping also ends the wait, so a full queue that nobody empties cannot hold up the
  // destructor.
  room_.wait(lock, [this] { return stop_.load() || queue_.size() < kQueueDepth; });
  return !stop_;
}

// Does not check the depth itself. The worker is the only one that adds frames, so room found by
// WaitForRoom() is still there when it gets here.
void VideoDecoder::Push(DecodedFrame frame) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(frame));
}

std::vector<uint8_t> VideoDecoder::TakeSpare(size_t bytes) {
  std::vector<uint8_t> out;
  {
    std::lock_guard lock(mutex_);
    if (!spare_.empty()) {
      out = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  // A recycled buffer normally has the right size already, since the output size is fixed for the
  // decoder's life, and the resize then costs nothing. It is done outside the lock because a fresh
  // buffer has to be allocated and zeroed.
  out.resize(bytes);
  return out;
}

size_t VideoDecoder::waiting() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

bool VideoDecoder::PeekTime(double& time) const {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return false;
  time = queue_.front().time;
  return true;
}

bool VideoDecoder::TakeFrameAt(double time, DecodedFrame& out) {
  bool took = false;
  {
    std::lock_guard lock(mutex_);
    while (!queue_.empty() && queue_.front().time <= time) {
      if (!out.rgba.empty()) spare_.push_back(std::move(out.rgba));
      out = std::move(queue_.front());
      queue_.pop_front();
      took = true;
    }
  }
  if (took) room_.notify_all();
  return took;
}

#ifdef __EMSCRIPTEN__
void VideoDecoder::Run() {}

bool VideoLibrariesOpened() { return false; }
bool CanDecodeCodec(const std::string&) { return false; }
bool CanReadContainer(const std::string&) { return false; }
#else
void VideoDecoder::Run() {
  if (!Ffmpeg().ready) return Fail(Ffmpeg().error);
  // Only a plain file: a FIFO would hold the worker for ever, and the decoder's own protocols
  // ("concat:", "http:") must not be reachable from a name in data.
  std::string why;
  std::FILE* check = Assets::OpenFile(path_, kMaxFileBytes, why);
  if (!check) return Fail(why);
  std::fclose(check);
  const std::string input = "file:" + path_;
  Demuxer demux;
  demux.ctx = Ffmpeg().avformat_alloc_context();
  if (!demux.ctx) return Fail("out of memory");
  demux.ctx->interrupt_callback.callback = &Interrupt;
  demux.ctx->interrupt_callback.opaque = &stop_;
  if (int rc = Ffmpeg().avformat_open_input(&demux.ctx, input.c_str(), nullptr, nullptr); rc < 0) {
    demux.ctx = nullptr;  // freed by the failed open
    return Fail("cannot be opened as a video (" + AvError(rc) + ")");
  }
  if (int rc = Ffmpeg().avformat_find_stream_info(demux.ctx, nullptr); rc < 0)
    return Fail("holds no readable streams (" + AvError(rc) + ")");
  const int index = Ffmpeg().av_find_best_stream(demux.ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return Fail("holds no video stream");
  AVStream* stream = demux.ctx->streams[index];
  // Only the picture is read: every other stream's packets are dropped by the demuxer.
  for (unsigned i = 0; i < demux.ctx->nb_streams; ++i)
    if (static_cast<int>(i) != index) demux.ctx->streams[i]->discard = AVDISCARD_ALL;

  const AVCodec* decoder = Ffmpeg().avcodec_find_decoder(stream->codecpar->codec_id);
  if (!decoder) {
    if (stream->codecpar->codec_id == AV_CODEC_ID_NONE) {
      char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
      Ffmpeg().av_fourcc_make_string(tag, stream->codecpar->codec_tag);
      return Fail(std::string("uses a codec this build does not know (") + tag + ")");
    }
    return Fail(std::string("uses the codec ") + Ffmpeg().avcodec_get_name(stream->codecpar->codec_id) +
                ", which this build cannot decode");
  }
  Codec codec;
  codec.ctx = Ffmpeg().avcodec_alloc_context3(decoder);
  if (!codec.ctx || Ffmpeg().avcodec_parameters_to_context(codec.ctx, stream->codecpar) < 0)
    return Fail("cannot set up its decoder");
  codec.ctx->thread_count = 1;  // one worker per video is enough for the small promotion clips
  if (int rc = Ffmpeg().avcodec_open2(codec.ctx, decoder, nullptr); rc < 0)
    return Fail("cannot open its decoder (" + AvError(rc) + ")");
  if (codec.ctx->width <= 0 || codec.ctx->height <= 0) return Fail("has no picture size");

  const AVRational rate = Ffmpeg().av_guess_frame_rate(demux.ctx, stream, nullptr);
  const double fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
  const double frameSeconds = 1.0 / std::clamp(fps, 1.0, 240.0);
  int outW = askedWidth_, outH = askedHeight_;
  if (outW <= 0 || outH <= 0) {
    const double shrink = std::min(1.0, double(kMaxOutputSide) / std::max(codec.ctx->width, codec.ctx->height));
    outW = std::max(1, int(std::lround(codec.ctx->width * shrink)));
    outH = std::max(1, int(std::lround(codec.ctx->height * shrink)));
  }
  outputWidth_ = outW;
  outputHeight_ = outH;
  frameRate_ = fps;
  videoWidth_ = codec.ctx->width;
  videoHeight_ = codec.ctx->height;
  state_ = State::Decoding;

  Packet packet;
  Frame frame;
  Scaler scaler;
  const double timeBase = av_q2d(stream->time_base);
  double loopOffset = 0;  // where the current loop starts on the playback clock
  double firstPts = NAN;  // of the first loop, so playback starts at 0
  double lastTime = -1;   // of the last frame handed out
  uint64_t framesThisLoop = 0;

  // Converts and queues one decoded picture; false when asked to stop.
  auto emit = [&]() -> bool {
    const int64_t stamp = frame.f->best_effort_timestamp;
    double pts = stamp == AV_NOPTS_VALUE ? (lastTime < 0 ? 0 : lastTime - loopOffset + frameSeconds) : stamp * timeBase;
    if (std::isnan(firstPts)) firstPts = pts;
    double t = loopOffset + pts - firstPts;
    if (t <= lastTime) t = lastTime + frameSeconds * 0.5;  // keep the clock moving on odd stamps
    scaler.ctx = Ffmpeg().sws_getCachedContext(scaler.ctx, frame.f->width, frame.f->height,
                                               static_cast<AVPixelFormat>(frame.f->format), outW, outH, AV_PIX_FMT_RGBA,
                                               SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler.ctx) {
      Fail("has a picture format that cannot be converted");
      return false;
    }
    if (!WaitForRoom()) return false;
    DecodedFrame out;
    out.time = t;
    out.rgba = TakeSpare(static_cast<size_t>(outW) * outH * 4);
    uint8_t* dst[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {outW * 4, 0, 0, 0};
    Ffmpeg().sws_scale(scaler.ctx, frame.f->data, frame.f->linesize, 0, frame.f->height, dst, dstStride);
    lastTime = t;
    ++framesThisLoop;
    ++framesDecoded_;
    Push(std::move(out));
    return true;
  };
  // Takes every picture the decoder has ready; false when asked to stop or on failure.
  auto drain = [&]() -> bool {
    while (true) {
      const int rc = Ffmpeg().avcodec_receive_frame(codec.ctx, frame.f);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
      if (rc < 0) return true;  // a damaged picture: skip it, the next key frame recovers
      const bool ok = emit();
      Ffmpeg().av_frame_unref(frame.f);
      if (!ok) return false;
    }
  };

  while (!stop_) {
    const int rc = Ffmpeg().av_read_frame(demux.ctx, packet.p);
    if (rc == AVERROR_EXIT || stop_) return;
    if (rc < 0) {
      // The end of the file (or of what there is of it): flush the pictures still inside.
      Ffmpeg().avcodec_send_packet(codec.ctx, nullptr);
      if (!drain()) return;
      if (framesThisLoop == 0) {
        return Fail(rc == AVERROR_EOF ? "ends before its first picture"
                                      : "is cut short before its first picture (" + AvError(rc) + ")");
      }
      if (!loop_) {
        state_ = State::Ended;
        return;
      }
      loopOffset = lastTime + frameSeconds;
      firstPts = NAN;
      framesThisLoop = 0;
      if (Ffmpeg().av_seek_frame(demux.ctx, index, stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time,
                                 AVSEEK_FLAG_BACKWARD) < 0 &&
          Ffmpeg().avformat_seek_file(demux.ctx, -1, INT64_MIN, 0, INT64_MAX, 0) < 0) {
        state_ = State::Ended;  // cannot rewind: the last picture stays on show
        return;
      }
      Ffmpeg().avcodec_flush_buffers(codec.ctx);
      continue;
    }
    if (packet.p->stream_index == index) {
      // A damaged packet is skipped; the decoder picks up again at the next key frame.
      Ffmpeg().avcodec_send_packet(codec.ctx, packet.p);
      Ffmpeg().av_packet_unref(packet.p);
      if (!drain()) return;
    } else {
      Ffmpeg().av_packet_unref(packet.p);
    }
  }
}

bool VideoLibrariesOpened() { return gOpened.load(); }

bool CanDecodeCodec(const std::string& codecName) {
  // The empty name is ruled out first, so that it does not cause the libraries to be loaded. Any
  // other name does load them on the first call.
  return !codecName.empty() && Ffmpeg().ready && Ffmpeg().avcodec_find_decoder_by_name(codecName.c_str()) != nullptr;
}

bool CanReadContainer(const std::string& formatName) {
  if (formatName.empty() || !Ffmpeg().ready) return false;
  // The mp4 family is read by one demuxer whose name lists them all.
  if (Ffmpeg().av_find_input_format(formatName.c_str())) return true;
  if (formatName == "mp4" || formatName == "m4v" || formatName == "mov")
    return Ffmpeg().av_find_input_format("mov,mp4,m4a,3gp,3g2,mj2") || Ffmpeg().av_find_input_format("mov");
  return false;
}

#endif  // __EMSCRIPTEN__

}  // namespace engine::video
