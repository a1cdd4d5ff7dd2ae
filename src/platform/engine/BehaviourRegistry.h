#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Handle.h"

namespace vn::platform {

// What the scene loader knows about one behaviour type: how to make it, which of its fields a
// scene may wire (objects by path, plain values from JSON) and which operations a control may run.
struct BehaviourType {
  std::string name;
  std::function<std::unique_ptr<Behaviour>()> create;
  std::map<std::string, std::function<void(Behaviour&, GameObject*)>> objectFields;
  std::map<std::string, std::function<void(Behaviour&, const nlohmann::json&)>> valueFields;
  std::map<std::string, std::function<void(Behaviour&)>> actions;
};

template <class M>
struct IsHandle : std::false_type {};
template <class X>
struct IsHandle<Handle<X>> : std::true_type {
  using Target = X;
};

class BehaviourRegistry {
 public:
  template <class T>
  class Builder {
   public:
    explicit Builder(BehaviourType& type) : type_(type) {}

    // A wirable field: a Handle<GameObject>, a Handle to a component type, or a plain value.
    template <class M>
    Builder& Field(const std::string& name, M T::*member) {
      static_assert(!std::is_pointer_v<M>,
                    "a wired object or component is a Handle<...>, so that it cannot dangle");
      if constexpr (IsHandle<M>::value) {
        using Target = typename IsHandle<M>::Target;
        type_.objectFields[name] = [member](Behaviour& b, GameObject* o) {
          if constexpr (std::is_same_v<Target, GameObject>)
            static_cast<T&>(b).*member = o;
          else
            static_cast<T&>(b).*member = o ? o->GetComponent<Target>() : nullptr;
        };
      } else if constexpr (!std::is_pointer_v<M>) {
        // Generic, so that JSON needs to be complete only where a plain-value field is
        // registered (a Register.cpp includes <nlohmann/json.hpp>), not in every user of Engine.h.
        type_.valueFields[name] = [member](Behaviour& b, const auto& j) {
          static_cast<T&>(b).*member = j.template get<M>();
        };
      }
      return *this;
    }

    // An operation a control may run; what it returns is not looked at.
    template <class R>
    Builder& Action(const std::string& name, R (T::*op)()) {
      type_.actions[name] = [op](Behaviour& b) { (static_cast<T&>(b).*op)(); };
      return *this;
    }

   private:
    BehaviourType& type_;
  };

  template <class T>
  Builder<T> Add(const std::string& name) {
    auto& type = types_[name];
    type.name = name;
    type.create = [] { return std::unique_ptr<Behaviour>(std::make_unique<T>()); };
    type.objectFields.clear();
    type.valueFields.clear();
    type.actions.clear();
    return Builder<T>(type);
  }

  const BehaviourType* Find(const std::string& name) const;
  // A new behaviour of a registered type, or nullptr for an unknown name.
  std::unique_ptr<Behaviour> Create(const std::string& name) const;

 private:
  std::map<std::string, BehaviourType> types_;
};

}  // namespace vn::platform
