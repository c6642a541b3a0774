#pragma once
// Builds objects from scene and prefab documents in three steps, so a background load can spread
// the work over frames: create the objects and components, set the fields (references resolved
// against the whole document), then hand the objects to the world.
//
// Document shape (docs/scene-format.md has the whole of it):
//   {"objects": [ {"name": "Truck", "tag": "Player", "layer": "Car", "active": true,
//                  "position": [0,1,0], "rotation": [0,90,0], "scale": [1,1,1],
//                  "components": [ {"type": "Rigidbody", "enabled": true, "mass": 1200} ],
//                  "children": [ ... ] },
//                 {"prefab": "Crate", "name": "Crate1", "position": [...],
//                  "overrides": [ {"path": "Lid", "component": "Rigidbody", "field": "mass", "value": 3} ]} ]}
#include <memory>
#include <string>
#include <vector>

#include "engine/core/reflection.h"

namespace engine {

class Object;
class Scene;
class World;

class SceneLoader {
 public:
  // `source` names the file in error messages. Objects are made as roots of `target`, or under
  // `parent` when given.
  SceneLoader(World& world, std::string source, Scene& target, Object* parent = nullptr);
  ~SceneLoader();

  // Parses the document text. False (see error()) when it is not valid.
  bool Parse(const std::string& text);
  bool Use(Json document);
  // Creates objects until about `budget` more exist; true once every object of the document is made.
  bool CreateSome(size_t budget);
  // Sets every field. False on the first bad field, unknown component or dangling reference.
  bool Finish();

  // On failure, the objects made so far are removed again (the world never sees a half scene).
  void Abandon();

  const std::string& error() const { return error_; }
  float progress() const;  // of the creation step, 0..1
  const std::vector<Object*>& createdRoots() const { return createdRoots_; }

 private:
  bool CreateSomeOrThrow(size_t budget);
  bool FinishOrThrow();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string error_;
  std::vector<Object*> createdRoots_;
};

// Object documents by folder and name (assets/prefabs/NAME.json, assets/resources/NAME.json), parsed
// once; a resource is laid out like a prefab.
const Json* LoadObjectDocument(const std::string& folder, const std::string& name, std::string& error);

}  // namespace engine
