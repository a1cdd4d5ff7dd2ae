#pragma once

#include <cstdint>

namespace vn::platform {

// Names one object for as long as it lives. The slot of a freed object may be reused, but with
// a new generation, so an id kept past its object's end resolves to nothing.
struct ObjectId {
  std::uint32_t index = 0;  // 0: no object
  std::uint32_t generation = 0;
  bool operator==(const ObjectId&) const = default;
};

// Base of everything in the scene tree that others may refer to without owning it (objects and
// their components). Each one has an entry in a table of live objects from its construction to
// its destruction; references held elsewhere keep the id and look it up when used. Objects are
// made, used and freed on the thread that runs the engine.
class Object {
 public:
  ObjectId objectId() const { return id_; }
  // The live object with this id, or null once it is gone.
  static Object* Resolve(ObjectId id);

 protected:
  Object();
  // A copy is a new object with an id of its own.
  Object(const Object&);
  Object& operator=(const Object&) { return *this; }
  ~Object() { Retire(); }
  // Leaves the table early, so that nothing reaches an object whose parts are being freed.
  void Retire();

 private:
  friend class GameObject;
  // Leaves the table and enters it again under a new id: an object reused in place of a new one
  // is not reached through anything that referred to it before.
  void Renew();

  ObjectId id_;
};

}  // namespace vn::platform
