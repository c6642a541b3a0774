#pragma once
// A Bullet world built the plain way, as a program without our engine would: what the physics
// benchmarks measure our step against.
#include <btBulletDynamicsCommon.h>

struct RawBulletWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
};
