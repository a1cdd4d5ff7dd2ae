/*
 * Turns scene JSON into a tree of objects with components, in two phases. LoadSceneFile reads the
 * text, ParseSceneText checks its limits and parses it, and BuildScene runs the Builder over the
 * root entries. While building, anything that refers to another object is stored as a step in the
 * builder's wiring list, because its target may come later in the document. Wire runs those steps
 * once all roots are in the scene. Errors are exceptions, and the half-built scene is freed as
 * they pass through.
 */
#include "platform/engine/SceneLoader.h"

#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/engine/AudioSource.h"
#include "platform/engine/Button.h"
#include "platform/engine/Dropdown.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/ScrollRect.h"
#include "platform/engine/Text.h"

namespace vn::platform {

namespace {

using nlohmann::json;

// An error that already names the object it is about.
struct SceneError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Exactly two elements are required; one that is not a number makes get throw as well.
Vector2 ReadVector2(const json& j) {
  if (!j.is_array() || j.size() != 2) throw std::runtime_error("expected [x, y]");
  return {j[0].get<float>(), j[1].get<float>()};
}

Color ReadColor(const json& j) {
  if (!j.is_array() || (j.size() != 3 && j.size() != 4))
    throw std::runtime_error("expected [r, g, b] or [r, g, b, a]");
  // Without a fourth element the colour is opaque: [1, 0.5, 0] reads as alpha 1.
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(),
          j.size() == 4 ? j[3].get<float>() : 1.0f};
}

// The match is exact, case included, and anything else is an error instead of a silent default.
HorizontalAlign ReadHorizontal(const std::string& s) {
  if (s == "left") return HorizontalAlign::Left;
  if (s == "right") return HorizontalAlign::Right;
  if (s == "center") return HorizontalAlign::Center;
  throw std::runtime_error("unknown align \"" + s + "\"");
}

VerticalAlign ReadVertical(const std::string& s) {
  if (s == "top") return VerticalAlign::Top;
  if (s == "bottom") return VerticalAlign::Bottom;
  if (s == "middle") return VerticalAlign::Middle;
  throw std::runtime_error("unknown valign \"" + s + "\"");
}

// Builds objects first and wires references afterwards, once every path can be resolved.
class Builder {
 public:
  Builder(Engine& engine, Scene& scene) : engine_(engine), scene_(scene) {}

  // Builds one entry and its whole subtree and hands ownership to the caller. A root is not in the
  // scene until this returns, so nothing in here may look up a path; such work goes into the
  // wiring list.
  std::unique_ptr<GameObject> Build(const json& j, const std::string& parentPath) {
    if (!j.is_object()) throw std::runtime_error("object entry under \"" + parentPath + "\"");
    const std::string name = j.at("name").get<std::string>();
    // Paths are the names joined by slashes, so a child "Title" of root "Canvas" is
    // "Canvas/Title". They serve error messages and are the starting point of "./" references.
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    try {
      auto object = std::make_unique<GameObject>(name);
      object->SetEngineRecursive(&engine_);
      object->SetActive(j.value("active", true));
      ReadRect(j, object->rect());
      // Components are added in this fixed order whatever the order of the keys, with behaviours
      // after the built-in ones and in the order listed.
      if (j.contains("image")) ReadImage(j["image"], object->AddComponent<Image>());
      if (j.contains("text")) ReadText(j["text"], object->AddComponent<Text>());
      if (j.contains("button")) ReadButton(j["button"], object->AddComponent<Button>(), path);
      if (j.contains("inputField"))
        ReadInputField(j["inputField"], object->AddComponent<InputField>(), path);
      if (j.contains("dropdown"))
        ReadDropdown(j["dropdown"], object->AddComponent<Dropdown>(), path);
      if (j.contains("scroll")) object->AddComponent<ScrollRect>();
      if (j.contains("audio"))
        object->AddComponent<AudioSource>().clip = j["audio"].at("clip").get<std::string>();
      // By reference: a copy of "children" at every level costs the square of the tree.
      if (auto it = j.find("behaviours"); it != j.end())
        for (const auto& b : *it) ReadBehaviour(b, *object, path);
      if (auto it = j.find("children"); it != j.end())
        for (const auto& child : *it) object->AddChild(Build(child, path));
      return object;
    } catch (const SceneError&) {
      // The innermost Build has already put its path into the message; wrapping it again would add
      // one prefix for each ancestor.
      throw;
    } catch (const std::exception& e) {
      throw SceneError("scene object \"" + path + "\": " + e.what());
    }
  }

  // Runs the steps in the order they were recorded. They hold references to components and to this
  // builder, so the builder and the built objects must both still be alive, and every root must
  // already be in the scene.
  void Wire() {
    for (auto& step : wiring_) step();
  }

 private:
  GameObject* Lookup(const std::string& reference, const std::string& from) const {
    GameObject* found = nullptr;
    // True only when the reference starts with "./", which makes it relative to the object that
    // holds it: from "Canvas/Panel", "./Title" looks for "Title" under that panel. Any other
    // reference starts at a root.
    if (reference.rfind("./", 0) == 0) {
      GameObject* self = LookupAbsolute(from);
      found = self ? self->Find(reference.substr(2)) : nullptr;
    } else {
      found = LookupAbsolute(reference);
    }
    if (!found)
      throw std::runtime_error("scene object \"" + from + "\": no object at \"" + reference + "\"");
    return found;
  }

  // Splits at the first slash: "Canvas/Panel/Title" picks the root "Canvas" and asks it for
  // "Panel/Title". Without a slash the root itself is the result. Several roots may share a name,
  // so a miss in one goes on to the next.
  GameObject* LookupAbsolute(const std::string& path) const {
    const size_t slash = path.find('/');
    const std::string rootName = path.substr(0, slash);
    for (const auto& root : scene_.roots) {
      if (root->name() != rootName) continue;
      if (slash == std::string::npos) return root.get();
      if (GameObject* found = root->Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
  }

  // Keys that are absent leave the defaults, under which the rectangle fills its parent.
  static void ReadRect(const json& j, RectTransform& rect) {
    if (j.contains("anchorMin")) rect.SetAnchorMin(ReadVector2(j["anchorMin"]));
    if (j.contains("anchorMax")) rect.SetAnchorMax(ReadVector2(j["anchorMax"]));
    if (j.contains("offsetMin")) rect.SetOffsetMin(ReadVector2(j["offsetMin"]));
    if (j.contains("offsetMax")) rect.SetOffsetMax(ReadVector2(j["offsetMax"]));
  }

  static void ReadImage(const json& j, Image& image) {
    if (j.contains("color")) image.color = ReadColor(j["color"]);
    image.sprite = j.value("sprite", std::string{});
    image.cornerRadius = j.value("radius", 0.0f);
  }

  static void ReadText(const json& j, Text& text) {
    text.text = j.value("text", std::string{});
    // The component's own initial size is the fallback, so the default is defined in one place.
    text.fontSize = j.value("fontSize", text.fontSize);
    if (j.contains("color")) text.color = ReadColor(j["color"]);
    if (j.contains("align")) text.horizontal = ReadHorizontal(j["align"].get<std::string>());
    if (j.contains("valign")) text.vertical = ReadVertical(j["valign"].get<std::string>());
    text.bold = j.value("bold", false);
    text.wrap = j.value("wrap", true);
    text.scrollable = j.value("scroll", false);
  }

  // Type and action names are checked now, against the registry, while the target object is only
  // looked up during wiring.
  void ReadActions(const json& list, std::vector<TapAction>& out, const std::string& path) {
    for (const auto& a : list) {
      const std::string target = a.at("target").get<std::string>();
      const std::string component = a.at("component").get<std::string>();
      const std::string action = a.at("action").get<std::string>();
      const BehaviourType* type = engine_.registry().Find(component);
      if (!type) throw std::runtime_error("unknown behaviour type \"" + component + "\"");
      auto op = type->actions.find(action);
      if (op == type->actions.end())
        throw std::runtime_error("\"" + component + "\" has no action \"" + action + "\"");
      // The entry is added at once with no target, so the list keeps the document's order; the
      // wiring step fills in the rest.
      out.push_back({component, action, nullptr, {}});
      const size_t index = out.size() - 1;
      // The step keeps an index, not a pointer to the entry, because later push_backs may move the
      // entries. The list itself is held by reference and must stay where it is until Wire has
      // run.
      wiring_.push_back([this, &out, index, target, component, path, fn = op->second] {
        GameObject* holder = Lookup(target, path);
        Behaviour* behaviour = nullptr;
        // The loop does not stop at a match, so with several behaviours of that type on the object
        // the last one is used.
        for (const auto& c : holder->components()) {
          auto* b = dynamic_cast<Behaviour*>(c.get());
          if (b && component == b->TypeName()) behaviour = b;
        }
        if (!behaviour)
          throw std::runtime_error("scene object \"" + path + "\": \"" + target + "\" has no \"" +
                                   component + "\"");
        out[index].target = behaviour;
        out[index].run = fn;
      });
    }
  }

  void ReadButton(const json& j, Button& button, const std::string& path) {
    button.interactable = j.value("interactable", true);
    // The array may be a temporary that ends with this statement; that is enough, as the wiring
    // steps copy the strings they need.
    ReadActions(j.value("onClick", json::array()), button.onClick.Edit(), path);
  }

  // The initial text is set in the wiring step when there is a text component, after that
  // component has been assigned, and right away when there is none.
  void ReadInputField(const json& j, InputField& field, const std::string& path) {
    field.multiline = j.value("multiline", false);
    field.followEnd = j.value("followEnd", false);
    field.interactable = j.value("interactable", true);
    const std::string text = j.value("text", std::string{});
    if (j.contains("placeholder"))
      wiring_.push_back([this, &field, ref = j["placeholder"].get<std::string>(), path] {
        field.placeholder = Lookup(ref, path);
      });
    if (j.contains("textComponent"))
      wiring_.push_back([this, &field, ref = j["textComponent"].get<std::string>(), path, text] {
        field.textComponent = Lookup(ref, path);
        field.SetTextWithoutNotify(text);
      });
    else
      field.SetTextWithoutNotify(text);
    ReadActions(j.value("onValueChanged", json::array()), field.onValueChanged, path);
  }

  void ReadDropdown(const json& j, Dropdown& dropdown, const std::string& path) {
    dropdown.interactable = j.value("interactable", true);
    // Options go in before the value in both branches below, so the value is set on a filled list.
    dropdown.AddOptions(j.value("options", std::vector<std::string>{}));
    const int value = j.value("value", 0);
    if (j.contains("caption"))
      wiring_.push_back([this, &dropdown, ref = j["caption"].get<std::string>(), path, value] {
        // The caption is assigned before the value is set, the same order as for an input field's
        // text component.
        dropdown.caption = Lookup(ref, path);
        dropdown.SetValueWithoutNotify(value);
      });
    else
      dropdown.SetValueWithoutNotify(value);
    ReadActions(j.value("onValueChanged", json::array()), dropdown.onValueChanged, path);
  }

  void ReadBehaviour(const json& j, GameObject& object, const std::string& path) {
    const std::string typeName = j.at("type").get<std::string>();
    const BehaviourType* type = engine_.registry().Find(typeName);
    auto behaviour = engine_.registry().Create(typeName);
    if (!type || !behaviour)
      throw std::runtime_error("scene object \"" + path + "\": unknown behaviour type \"" +
                               typeName + "\"");
    // Taken before the move, which leaves the local pointer empty; the setters below and the
    // wiring steps go on using this reference.
    Behaviour& b = *behaviour;
    object.Attach(std::move(behaviour));
    // Needs a name of its own: items() refers to the JSON value it is called on, and a temporary
    // would be gone before the loop body ran.
    const json fields = j.value("fields", json::object());
    for (const auto& [field, value] : fields.items()) {
      // Object fields are tried first, so a name registered as both kinds is read as a reference.
      if (auto obj = type->objectFields.find(field); obj != type->objectFields.end()) {
        // An explicit null leaves the reference as the behaviour's constructor set it, and no
        // lookup is made.
        if (value.is_null()) continue;
        wiring_.push_back([this, &b, setter = obj->second, ref = value.get<std::string>(), path] {
          setter(b, Lookup(ref, path));
        });
      } else if (auto val = type->valueFields.find(field); val != type->valueFields.end()) {
        // Applied during building, so the value fields of all behaviours are in place before the
        // first object reference is wired.
        val->second(b, value);
      } else {
        throw std::runtime_error("\"" + typeName + "\" has no field \"" + field + "\"");
      }
    }
  }

  Engine& engine_;
  Scene& scene_;
  std::vector<std::function<void()>> wiring_;
};

}  // namespace

// "objects" is required, while "name" and "reference" may be absent. The caller owns the result.
std::unique_ptr<Scene> BuildScene(Engine& engine, const json& doc) {
  auto scene = std::make_unique<Scene>();
  try {
    scene->name = doc.value("name", std::string{});
    if (doc.contains("reference")) scene->referenceSize = ReadVector2(doc["reference"]);
    Builder builder(engine, *scene);
    // The roots must be stored in the scene before Wire, since lookups search that list.
    for (const auto& j : doc.at("objects")) scene->roots.push_back(builder.Build(j, ""));
    builder.Wire();
  } catch (const json::exception& e) {
    // JSON errors inside an object were given its path by Build; those that arrive here come from
    // outside its try block, for example a missing "objects" key or a root without a name.
    throw std::runtime_error(std::string("scene: ") + e.what());
  }
  return scene;
}

// Checks the limits in one pass over the text before the library builds anything (its parser
// with a callback is many times slower than without).
void CheckSceneLimits(std::string_view text) {
  // Depth counts arrays and objects alike, and the object count takes in every opening brace, not
  // just scene objects: {"objects":[{"name":"A"}]} reaches depth 3 with 2 objects.
  int depth = 0;
  long objects = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Steps over the escaped character, so an escaped quote does not end the string. Braces
      // inside strings must not count, which is why strings are tracked at all.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > kMaxSceneDepth)
        throw std::runtime_error("nested deeper than " + std::to_string(kMaxSceneDepth) +
                                 " levels");
      if (c == '{' && ++objects > kMaxSceneObjects)
        throw std::runtime_error("more than " + std::to_string(kMaxSceneObjects) + " objects");
    } else if (c == '}' || c == ']') {
      // Balance is not checked here; unmatched brackets are left to the parser, which rejects
      // them.
      --depth;
    }
  }
}

// The limits come first, so a text that exceeds them is never parsed. Errors from either step are
// given the source's name.
json ParseSceneText(std::string_view text, const std::string& source) {
  try {
    CheckSceneLimits(text);
    return json::parse(text);
  } catch (const std::exception& e) {
    throw std::runtime_error("scene file " + source + ": " + e.what());
  }
}

std::unique_ptr<Scene> LoadSceneFile(Engine& engine, const std::string& path) {
  // Binary mode passes the bytes to the parser without line-end translation.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open scene file " + path);
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw std::runtime_error("cannot read scene file " + path);
  // An empty file gets this far as an empty text, which the parser rejects.
  auto scene = BuildScene(engine, ParseSceneText(text.str(), path));
  // A scene without a name takes that of its file: "scenes/Main.json" gives "Main".
  if (scene->name.empty()) scene->name = std::filesystem::path(path).stem().string();
  return scene;
}

}  // namespace vn::platform
