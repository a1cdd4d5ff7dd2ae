/*
 * Keeps a process-wide table of live objects, so that an id can be checked before the object
 * behind it is used.
 */
#include "platform/engine/Object.h"

#include <vector>

namespace vn::platform {

namespace {

struct Slot {
  Object* object = nullptr;
  std::uint32_t generation = 1;
};

struct Table {
  std::vector<Slot> slots = std::vector<Slot>(1);  // slot 0 stands for "no object"
  std::vector<std::uint32_t> free;
};

// Never freed: objects of static lifetime may still leave after every other static is gone.
Table& Objects() {
  static Table* table = new Table;
  return *table;
}

ObjectId Register(Object* object) {
  Table& t = Objects();
  std::uint32_t index;
  if (t.free.empty()) {
    index = static_cast<std::uint32_t>(t.slots.size());
    t.slots.emplace_back();
  } else {
    index = t.free.back();
    t.free.pop_back();
  }
  t.slots[index].object = object;
  return {index, t.slots[index].generation};
}

}  // namespace

Object::Object() : id_(Register(this)) {}

Object::Object(const Object&) : id_(Register(this)) {}

void Object::Retire() {
  // An object that retired early has index 0 by now, so the destructor's second call cannot put
  // the slot on the free list twice.
  if (id_.index == 0) return;
  Table& t = Objects();
  Slot& slot = t.slots[id_.index];
  slot.object = nullptr;
  // Raised on leaving, not on reuse, so old ids fail from here on: id {5, 1} no longer matches
  // once slot 5 is at generation 2.
  ++slot.generation;
  t.free.push_back(id_.index);
  id_ = {};
}

void Object::Renew() {
  Retire();
  id_ = Register(this);
}

Object* Object::Resolve(ObjectId id) {
  const Table& t = Objects();
  if (id.index == 0 || id.index >= t.slots.size()) return nullptr;
  const Slot& slot = t.slots[id.index];
  return slot.generation == id.generation ? slot.object : nullptr;
}

}  // namespace vn::platform
