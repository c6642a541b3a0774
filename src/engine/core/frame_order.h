#pragma once
// The frame's pipeline in order: every system registers with its place from this table, so the
// order in which systems see each hook of a frame (BeginFrame, FixedStep, Render, Gui, EndFrame)
// is read here rather than decided by static initialisation. A place holds one system: a world
// refuses to start when two register at the same one. Within a frame the world runs:
// input events; fixed steps (behaviours' physics steps, then the systems'); starts; ticks;
// delayed calls and routines; late ticks; the systems' Render; GUI; destruction and scene
// switch; the systems' EndFrame.
#include <algorithm>
#include <array>

namespace engine::frame_order {

constexpr int kInput = 0;               // this frame's keys, pads and pointers, before anything reads them
constexpr int kRunTape = 3;             // a recorded run counts the frame's steps and closes its frame record
constexpr int kOverlayKeys = 5;         // a full-screen overlay takes the keys before the scene sees them
constexpr int kWebRequests = 10;        // finished web requests answered at the start of the frame
constexpr int kPhysics = 50;            // drawn poses taken back first; interpolated ones written before drawing
constexpr int kUi = 60;                 // the interface: pointer events, layout and the GUI pass
constexpr int kVideo = 690;             // decoded video frames presented before the cameras draw them
constexpr int kRender = 700;            // cameras and image effects
constexpr int kSceneSettings = 800;     // a game's stored settings applied to each scene that comes in
constexpr int kOutsideCallbacks = 900;  // outside services' callbacks, run on the main thread
constexpr int kRunFollowers = 910;      // what follows a run frame by frame (recorded ghosts), after the scene switch
constexpr int kAudio = 950;             // sources follow the frame's final state
constexpr int kOverlays = 960;          // full-screen overlays of the outside services
constexpr int kClockHolds = 980;        // what holds the game's clock, from the next frame on
constexpr int kPrefsFlush = 1000;       // stored values written after everything that changes them

// The whole pipeline, first to last.
constexpr std::array kPipeline{
    kInput, kRunTape, kOverlayKeys, kWebRequests, kPhysics, kUi, kVideo,
    kRender, kSceneSettings, kOutsideCallbacks, kRunFollowers, kAudio, kOverlays, kClockHolds, kPrefsFlush,
};
static_assert(std::adjacent_find(kPipeline.begin(), kPipeline.end(), [](int a, int b) { return a >= b; }) ==
                  kPipeline.end(),
              "each system has its own place in the frame");

}  // namespace engine::frame_order
