#include "engine/video/video_decoder.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace engine::video {
namespace {

// FFmpeg writes its own complaints to stderr; ours go to the game log, one line per file.
void QuietLibraries() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Owners for the library's objects so every way out of the worker frees them.
struct Demuxer {
  AVFormatContext* ctx = nullptr;
  ~Demuxer() {
    if (ctx) avformat_close_input(&ctx);
  }
};
struct Codec {
  AVCodecContext* ctx = nullptr;
  ~Codec() {
    if (ctx) avcodec_free_context(&ctx);
  }
};
struct Packet {
  AVPacket* p = av_packet_alloc();
  ~Packet() { av_packet_free(&p); }
};
struct Frame {
  AVFrame* f = av_frame_alloc();
  ~Frame() { av_frame_free(&f); }
};
struct Scaler {
  SwsContext* ctx = nullptr;
  ~Scaler() {
    if (ctx) sws_freeContext(ctx);
  }
};

int Interrupt(void* opaque) { return static_cast<std::atomic<bool>*>(opaque)->load() ? 1 : 0; }

}  // namespace

VideoDecoder::VideoDecoder(std::string path, int outputWidth, int outputHeight, bool loop)
    : path_(std::move(path)), askedWidth_(outputWidth), askedHeight_(outputHeight), loop_(loop) {
  QuietLibraries();
  worker_ = std::thread([this] { Run(); });
}

VideoDecoder::~VideoDecoder() {
  {
    std::lock_guard lock(mutex_);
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
  state_ = State::Failed;
}

bool VideoDecoder::WaitForRoom() {
  std::unique_lock lock(mutex_);
  room_.wait(lock, [this] { return stop_.load() || queue_.size() < kQueueDepth; });
  return !stop_;
}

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

void VideoDecoder::Run() {
  Demuxer demux;
  demux.ctx = avformat_alloc_context();
  if (!demux.ctx) return Fail("out of memory");
  demux.ctx->interrupt_callback.callback = &Interrupt;
  demux.ctx->interrupt_callback.opaque = &stop_;
  if (int rc = avformat_open_input(&demux.ctx, path_.c_str(), nullptr, nullptr); rc < 0) {
    demux.ctx = nullptr;  // freed by the failed open
    return Fail("cannot be opened as a video (" + AvError(rc) + ")");
  }
  if (int rc = avformat_find_stream_info(demux.ctx, nullptr); rc < 0)
    return Fail("holds no readable streams (" + AvError(rc) + ")");
  const int index = av_find_best_stream(demux.ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return Fail("holds no video stream");
  AVStream* stream = demux.ctx->streams[index];
  // Only the picture is read: every other stream's packets are dropped by the demuxer.
  for (unsigned i = 0; i < demux.ctx->nb_streams; ++i)
    if (static_cast<int>(i) != index) demux.ctx->streams[i]->discard = AVDISCARD_ALL;

  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!decoder) {
    if (stream->codecpar->codec_id == AV_CODEC_ID_NONE) {
      char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
      av_fourcc_make_string(tag, stream->codecpar->codec_tag);
      return Fail(std::string("uses a codec this build does not know (") + tag + ")");
    }
    return Fail(std::string("uses the codec ") + avcodec_get_name(stream->codecpar->codec_id) +
                ", which this build cannot decode");
  }
  Codec codec;
  codec.ctx = avcodec_alloc_context3(decoder);
  if (!codec.ctx || avcodec_parameters_to_context(codec.ctx, stream->codecpar) < 0)
    return Fail("cannot set up its decoder");
  codec.ctx->thread_count = 1;  // one worker per video is enough for the small promotion clips
  if (int rc = avcodec_open2(codec.ctx, decoder, nullptr); rc < 0)
    return Fail("cannot open its decoder (" + AvError(rc) + ")");
  if (codec.ctx->width <= 0 || codec.ctx->height <= 0) return Fail("has no picture size");

  const AVRational rate = av_guess_frame_rate(demux.ctx, stream, nullptr);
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
    scaler.ctx =
        sws_getCachedContext(scaler.ctx, frame.f->width, frame.f->height, static_cast<AVPixelFormat>(frame.f->format),
                             outW, outH, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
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
    sws_scale(scaler.ctx, frame.f->data, frame.f->linesize, 0, frame.f->height, dst, dstStride);
    lastTime = t;
    ++framesThisLoop;
    ++framesDecoded_;
    Push(std::move(out));
    return true;
  };
  // Takes every picture the decoder has ready; false when asked to stop or on failure.
  auto drain = [&]() -> bool {
    while (true) {
      const int rc = avcodec_receive_frame(codec.ctx, frame.f);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
      if (rc < 0) return true;  // a damaged picture: skip it, the next key frame recovers
      const bool ok = emit();
      av_frame_unref(frame.f);
      if (!ok) return false;
    }
  };

  while (!stop_) {
    const int rc = av_read_frame(demux.ctx, packet.p);
    if (rc == AVERROR_EXIT || stop_) return;
    if (rc < 0) {
      // The end of the file (or of what there is of it): flush the pictures still inside.
      avcodec_send_packet(codec.ctx, nullptr);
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
      if (av_seek_frame(demux.ctx, index, stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time,
                        AVSEEK_FLAG_BACKWARD) < 0 &&
          avformat_seek_file(demux.ctx, -1, INT64_MIN, 0, INT64_MAX, 0) < 0) {
        state_ = State::Ended;  // cannot rewind: the last picture stays on show
        return;
      }
      avcodec_flush_buffers(codec.ctx);
      continue;
    }
    if (packet.p->stream_index == index) {
      // A damaged packet is skipped; the decoder picks up again at the next key frame.
      avcodec_send_packet(codec.ctx, packet.p);
      av_packet_unref(packet.p);
      if (!drain()) return;
    } else {
      av_packet_unref(packet.p);
    }
  }
}

bool CanDecodeCodec(const std::string& codecName) {
  return !codecName.empty() && avcodec_find_decoder_by_name(codecName.c_str()) != nullptr;
}

bool CanReadContainer(const std::string& formatName) {
  if (formatName.empty()) return false;
  // The mp4 family is read by one demuxer whose name lists them all.
  if (av_find_input_format(formatName.c_str())) return true;
  if (formatName == "mp4" || formatName == "m4v" || formatName == "mov")
    return av_find_input_format("mov,mp4,m4a,3gp,3g2,mj2") || av_find_input_format("mov");
  return false;
}

}  // namespace engine::video
