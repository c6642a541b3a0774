#pragma once
// What the sound libraries say while looking for an output device (OpenAL Soft's error lines, and
// ALSA's, which OpenAL loads) belongs in the game's log file, not on the player's terminal: on a
// machine without a sound card that is a screenful before the one line that matters.
namespace engine::audio {

// Before the first OpenAL call: OpenAL Soft logs to openal.log in the data folder (unless
// ALSOFT_LOGFILE is already set by the person running the game, or there is no data folder), and
// ALSA's error handler writes to a buffer.
void CaptureDeviceChatter();
// On the main thread: what ALSA said since the last call goes into the log file, one line each.
void ForwardDeviceChatter();

}  // namespace engine::audio
