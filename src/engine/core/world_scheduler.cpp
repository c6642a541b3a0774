// The scheduler: delayed and repeating calls by handler name, and routines resumed when what they
// wait for has come.
#include <algorithm>

#include "engine/core/time.h"
#include "engine/core/world_internal.h"

namespace engine {

// ---- scheduler --------------------------------------------------------------------------------

void World::Invoke(Behaviour& owner, std::string_view method, float delay, float repeat) {
  // The name is checked when the call is scheduled, so a misspelt handler is logged here and not
  // when the call falls due.
  if (!owner.type().FindHandler(method)) {
    Log::Write("Invoke: " + owner.type().name + " has no handler \"" + std::string(method) + "\"");
    return;
  }
  // A negative delay counts as zero, and a repeat of zero or less means a single call. At game
  // time 10, delay 2 and repeat 0.5 give a first call due at 12, then at 12.5 and 13.
  impl_->invokes.push_back(
      {&owner, std::string(method), impl_->gameTime + std::max(0.0f, delay), repeat > 0 ? repeat : 0.0, false});
}

// Entries are only marked, because a handler may call this while RunDue walks the list; RunDue
// removes them after its loop. An empty method matches all calls of the owner.
void World::CancelInvoke(Behaviour& owner, std::string_view method) {
  for (auto& e : impl_->invokes)
    if (e.owner == &owner && (method.empty() || e.method == method)) e.dead = true;
}

bool World::IsInvoking(const Behaviour& owner, std::string_view method) const {
  for (const auto& e : impl_->invokes)
    if (!e.dead && e.owner == &owner && (method.empty() || e.method == method)) return true;
  return false;
}

// Takes the coroutine handle over from the routine, so from here on each path must either destroy
// it or store it. Ids start at 1, and 0 means that nothing was started.
RoutineId World::StartRoutine(Behaviour& owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return 0;
  if (!owner.object_ || !owner.object_->activeInHierarchy() || owner.destroyed_) {
    Log::Write("StartRoutine: " + owner.type().name + " on an inactive object cannot start a routine");
    h.destroy();
    return 0;
  }
  // The id is taken before the first run, so a routine started from inside this one gets a
  // different, higher id.
  const RoutineId id = ++impl_->lastRoutine;
  h.resume();  // runs at once up to its first wait
  if (h.done()) {
    h.destroy();
    // A routine that never waits still returns its id; stopping it later finds no entry and does
    // nothing.
    return id;
  }
  impl_->routines.push_back({&owner, id, h, Time::frameCount, false});
  return id;
}

void World::StopRoutine(Behaviour& owner, RoutineId id) {
  for (auto& r : impl_->routines)
    if (r.owner == &owner && r.id == id && !r.dead) {
      // The dead mark keeps the handle from being resumed or destroyed a second time while the
      // entry waits to be swept.
      r.dead = true;
      r.handle.destroy();
    }
}

void World::StopAllRoutines(Behaviour& owner) {
  for (auto& r : impl_->routines)
    if (r.owner == &owner && !r.dead) {
      r.dead = true;
      r.handle.destroy();
    }
}

// A fixed-step pass wakes only routines waiting for a fixed step; the other kinds of wait are
// tested in the frame pass that RunDue makes.
void World::ResumeRoutines(bool fixedStep) {
  auto& rs = impl_->routines;
  // The count is taken once, so routines started during this pass are not looked at until the next
  // one.
  const size_t n = rs.size();
  for (size_t i = 0; i < n; ++i) {
    if (rs[i].dead) continue;
    const RoutineWait& w = rs[i].handle.promise().wait;
    bool ready = false;
    switch (w.kind) {
      case WaitKind::FixedStep: ready = fixedStep; break;
      // A routine that suspended in frame 7 is ready in frame 8 at the earliest, so it cannot run
      // twice in one frame.
      case WaitKind::Frame: ready = !fixedStep && rs[i].frame < Time::frameCount; break;
      case WaitKind::GameSeconds: ready = !fixedStep && impl_->gameTime >= w.until; break;
      case WaitKind::RealSeconds: ready = !fixedStep && Time::realtimeSinceStartup >= w.until; break;
      // The condition is asked again on each frame pass; an empty one is never ready.
      case WaitKind::Condition: ready = !fixedStep && w.condition && w.condition(); break;
      case WaitKind::None: ready = !fixedStep; break;
    }
    if (!ready) continue;
    // Handle and owner are copied out because the resumed code may start routines and make the
    // vector reallocate.
    Routine::Handle h = rs[i].handle;
    Behaviour* owner = rs[i].owner;
    Guarded(*owner, "routine", [&] { h.resume(); });
    // The routine may have been stopped by its own code; `rs` may have grown.
    if (rs[i].dead) continue;
    if (h.done()) {
      rs[i].dead = true;
      h.destroy();
    } else {
      rs[i].frame = Time::frameCount;
    }
  }
  // Entries are removed only here, after the loop, so indices stay valid during it. After a
  // fixed-step pass dead entries remain and are skipped.
  if (!fixedStep) rs.erase(std::remove_if(rs.begin(), rs.end(), [](auto& r) { return r.dead; }), rs.end());
}

void World::RunDue() {
  auto& inv = impl_->invokes;
  // Calls scheduled by a handler wait for the next pass, even with zero delay, so a handler that
  // schedules itself again cannot loop forever.
  const size_t n = inv.size();
  for (size_t i = 0; i < n; ++i) {
    if (inv[i].dead || inv[i].due > impl_->gameTime) continue;
    Behaviour* owner = inv[i].owner;
    // The name is copied because the handler may schedule more calls and move the entries in
    // memory.
    const std::string method = inv[i].method;
    // The entry is updated before the call, so a cancel made inside the handler holds. The next
    // time counts from the due time, not from now, so late frames cause no drift. An entry runs
    // once per pass: due at 12 with repeat 0.5 and game time 13.2, it runs now and catches up over
    // the following passes.
    if (inv[i].repeat > 0) inv[i].due += inv[i].repeat;
    else inv[i].dead = true;
    if (const HandlerInfo* h = owner->type().FindHandler(method)) {
      Guarded(*owner, method.c_str(), [&] {
        if (auto err = h->call(*owner, nullptr); !err.empty()) Log::Write("Invoke " + method + ": " + err);
      });
    }
  }
  inv.erase(std::remove_if(inv.begin(), inv.end(), [](auto& e) { return e.dead; }), inv.end());
  // Routines resume after the delayed calls and so see what those have changed.
  ResumeRoutines(false);
}

// ---- Behaviour's scheduling forwards ----------------------------------------------------------

void Behaviour::Invoke(std::string_view method, float delay) { object().world().Invoke(*this, method, delay, 0); }
void Behaviour::InvokeRepeating(std::string_view method, float delay, float repeat) {
  object().world().Invoke(*this, method, delay, repeat);
}
// The empty name stands for all of this behaviour's calls.
void Behaviour::CancelInvoke() { object().world().CancelInvoke(*this, ""); }
void Behaviour::CancelInvoke(std::string_view method) {
  // An empty name is dropped here, since World::CancelInvoke would take it to mean every call.
  if (!method.empty()) object().world().CancelInvoke(*this, method);
}
bool Behaviour::IsInvoking(std::string_view method) const { return object().world().IsInvoking(*this, method); }
RoutineId Behaviour::StartRoutine(Routine routine) { return object().world().StartRoutine(*this, std::move(routine)); }
void Behaviour::StopRoutine(RoutineId id) { object().world().StopRoutine(*this, id); }
void Behaviour::StopAllRoutines() { object().world().StopAllRoutines(*this); }
void Behaviour::OnRenderImage(RenderTexture&, RenderTexture&) {}

}  // namespace engine
