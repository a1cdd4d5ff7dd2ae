/*
 * Builds a tree of accessibility nodes over the painted scene and reports focus and window changes
 * to Qt. Qt asks the installed factory for a view's root node; the root works out its children
 * from the engine's focus layers and live objects on each request, and makes an object's node when
 * it is first needed. Nodes read names, positions and control states from their object when asked,
 * and send actions back to the engine as focus changes or queued taps. The root keeps the ids of
 * its nodes and deletes the nodes with itself.
 */
#include "player/AccessibleScene.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QAccessibleWidget>

#include "platform/engine/Button.h"
#include "platform/engine/Dropdown.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Handle.h"
#include "platform/engine/InputField.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/ScrollRect.h"
#include "platform/engine/Text.h"
#include "platform/prefs/PreferenceStore.h"
#include "player/CanvasLayout.h"
#include "player/SceneView.h"

namespace vn::player {

namespace {

using platform::GameObject;

// The values index IconNames::names, so their order must match every row of kIconNames. Count
// sizes those arrays and must stay last; a new value without a name in some row would leave a null
// pointer there.
enum class Icon { Settings, Search, Share, Colour, Rename, Delete, Close, Count };

// Names for the controls that show only an icon, by interface language number; a language
// without its own falls back to English.
struct IconNames {
  int language;
  std::array<const char*, static_cast<size_t>(Icon::Count)> names;
};
// The first row is the fallback AccessibleName starts from, so English must stay first. The other
// rows are found by number and may stand in any order.
constexpr IconNames kIconNames[] = {
    {2, {"Settings", "Search notes", "Share", "Change colour", "Rename", "Delete", "Close"}},
    {1,
     {"Настройки", "Поиск по заметкам", "Поделиться", "Сменить цвет", "Переименовать", "Удалить",
      "Закрыть"}},
    {3,
     {"Einstellungen", "Notizen durchsuchen", "Teilen", "Farbe ändern", "Umbenennen", "Löschen",
      "Schließen"}},
    {4,
     {"Paramètres", "Rechercher dans les notes", "Partager", "Changer la couleur", "Renommer",
      "Supprimer", "Fermer"}},
    {5,
     {"Налаштування", "Пошук у нотатках", "Поділитися", "Змінити колір", "Перейменувати",
      "Видалити", "Закрити"}},
    {6, {"Settings", "Search notes", "Share", "Change color", "Rename", "Delete", "Close"}},
};

bool EndsWith(std::string_view s, std::string_view end) {
  // The size test comes first because the subtraction would wrap round for a name shorter than the
  // ending.
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// What a control shows as its icon, read from its object name.
std::optional<Icon> IconOf(std::string_view name) {
  if (name == "btnSettings") return Icon::Settings;
  if (name == "btnSearch") return Icon::Search;
  // The first match wins, so the order matters: a name holding "Share" is Share even if it ends in
  // "Edit", and one ending in "Delete" is Delete even if it holds "close".
  if (name.find("Share") != std::string_view::npos) return Icon::Share;
  if (EndsWith(name, "Color")) return Icon::Colour;
  if (EndsWith(name, "Edit")) return Icon::Rename;
  if (EndsWith(name, "Delete")) return Icon::Delete;
  if (name.find("close") != std::string_view::npos || name.find("Close") != std::string_view::npos)
    return Icon::Close;
  return std::nullopt;
}

// The first shown, non-empty label at or below `object`.
std::string LabelBelow(const GameObject& object) {
  // The object's own text comes before its children's, which are searched depth first in child
  // order. Only the children are tested for being shown; `object` itself is taken as given.
  if (const auto* text = object.GetComponent<platform::Text>(); text && !text->text.empty())
    return text->text;
  for (const auto& child : object.children())
    if (child->activeAndLive())
      if (std::string label = LabelBelow(*child); !label.empty()) return label;
  return {};
}

// A button that is drawn as an on/off switch: its track holds a knob.
const GameObject* KnobOf(const GameObject& object) {
  return object.GetComponent<platform::Button>() ? object.Find("Track/Knob") : nullptr;
}

// Compares the knob's side with the track's. A track anchored at x = 1 with the knob at 1 gives
// true != false, so on; a mirrored track at 0 with the knob at 0 gives false != true, also on.
bool SwitchedOn(const GameObject& object) {
  const GameObject* knob = KnobOf(object);
  const GameObject* track = knob ? knob->parent() : nullptr;
  if (!knob || !track) return false;
  // On towards the end the track sits at: the right, or the left in a mirrored interface.
  const bool mirrored = track->rect().anchorMin().x < 0.5f;
  return (knob->rect().anchorMin().x > 0.5f) != mirrored;
}

// The list is the direct child of the object with the ScrollRect, not that object itself; its own
// children are the rows.
bool IsList(const GameObject& o) {
  return o.parent() && o.parent()->HasComponent(platform::ComponentKind::ScrollRect);
}

bool IsRow(const GameObject& o) {
  return o.parent() && IsList(*o.parent());
}

bool IsControl(const GameObject& o) {
  return o.HasComponent(platform::ComponentKind::Button) ||
         o.HasComponent(platform::ComponentKind::InputField) ||
         o.HasComponent(platform::ComponentKind::Dropdown);
}

// A label that stands on its own, not one a control or a field shows.
bool IsLoneText(const GameObject& o) {
  const auto* text = o.GetComponent<platform::Text>();
  if (!text || text->text.empty()) return false;
  // Looks only at ancestors, and only for controls. A label inside a row therefore still counts:
  // it is a child node of the row and can also give the row its name.
  for (const GameObject* p = o.parent(); p; p = p->parent())
    if (IsControl(*p)) return false;
  return true;
}

int InterfaceLanguage(const platform::Engine& engine) {
  const auto prefs = engine.services().Get<platform::PreferenceStore>();
  // Falls back to 0 without a store or a saved value; kIconNames has no row 0, so icons then get
  // English names.
  return prefs ? prefs->GetInt("LANGUAGE", 0) : 0;
}

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

class SceneAccessible;

// One painted object: a control, a list, a row, a label or a window.
class NodeAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  NodeAccessible(SceneAccessible& scene, GameObject& object, bool window)
      : scene_(scene), object_(&object), window_(window) {}

  // Null once the object is gone, which can happen while Qt still holds the node, so the methods
  // that read the object test this first.
  GameObject* target() const { return object_.get(); }

  bool isValid() const override;
  // A painted object has no QObject of its own; Qt knows the node by the id that
  // SceneAccessible::Node registers.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int index) const override;
  int childCount() const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override;
  QAccessible::Role role() const override;
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast must come before the conversion to void*: the action interface is the second base,
    // so its address differs from that of the QAccessibleInterface part.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
  }

  QStringList actionNames() const override;
  void doAction(const QString& name) override;
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  // Stays valid for the node's whole life, since the scene's destructor deletes its nodes.
  SceneAccessible& scene_;
  platform::Handle<GameObject> object_;
  bool window_;
};

// The window's drawing surface, whose children are the scene's nodes.
class SceneAccessible : public QAccessibleWidget {
 public:
  explicit SceneAccessible(SceneView* view)
      : QAccessibleWidget(view, QAccessible::Client, "voicenotes"), view_(*view) {}
  ~SceneAccessible() override {
    for (const auto& [key, id] : ids_) QAccessible::deleteAccessibleInterface(id);
  }

  platform::Engine& engine() const { return view_.engine(); }
  SceneView& view() const { return view_; }

  int childCount() const override { return static_cast<int>(Exposed(nullptr).size()); }
  QAccessibleInterface* child(int index) const override {
    // Worked out anew on each call, so an index holds only as long as the scene stays unchanged.
    const auto nodes = Exposed(nullptr);
    return index >= 0 && index < static_cast<int>(nodes.size()) ? Node(*nodes[index]) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto nodes = Exposed(nullptr);
    for (size_t i = 0; i < nodes.size(); ++i)
      if (Node(*nodes[i]) == child) return static_cast<int>(i);
    return -1;
  }
  QAccessibleInterface* focusChild() const override {
    GameObject* focused = engine().focus().focused();
    return focused ? Node(*focused) : nullptr;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // Goes backwards, so where children overlap the later one wins. The point and the rectangles
    // are both in screen coordinates.
    for (int i = childCount() - 1; i >= 0; --i)
      if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y)) return c;
    return nullptr;
  }

  // The nodes directly below `object` (null: below the scene). While a window is open the
  // scene holds only that window.
  std::vector<GameObject*> Exposed(const GameObject* object) const {
    std::vector<GameObject*> out;
    if (!object) {
      const std::vector<GameObject*> layers = engine().focus().Layers();
      // The first layer is the base and the later ones are windows, as in IsWindow. With layers
      // base, A and B only B is returned, and A is out of the tree until B closes.
      if (layers.size() > 1) return {layers.back()};
      if (layers.size() == 1) {
        Collect(*layers.front(), out);
        return out;
      }
      for (GameObject* root : engine().Roots())
        if (root->activeAndLive()) Collect(*root, out);
      return out;
    }
    for (const auto& child : object->children())
      if (child->activeAndLive()) Collect(*child, out);
    return out;
  }

  bool IsWindow(const GameObject& o) const {
    const std::vector<GameObject*> layers = engine().focus().Layers();
    // Skips the base layer; the test for an empty list keeps the iterator from stepping past the
    // end.
    return std::find(layers.begin() + (layers.empty() ? 0 : 1), layers.end(), &o) != layers.end();
  }

  // Decides for both directions, Collect going down and NodeAccessible::parent going up, so that
  // the two agree on which objects are in the tree.
  bool IsNode(const GameObject& o) const {
    return IsControl(o) || IsList(o) || IsRow(o) || IsLoneText(o) || IsWindow(o);
  }

  // The node of an object, made once and kept while the object lives.
  NodeAccessible* Node(GameObject& object) const {
    const platform::ObjectId key = object.objectId();
    // Generation 2 with index 5 gives 0x200000005, so objects that share an index but not a
    // generation get separate entries.
    const std::uint64_t k = (std::uint64_t{key.generation} << 32) | key.index;
    if (auto it = ids_.find(k); it != ids_.end())
      if (auto* node = static_cast<NodeAccessible*>(QAccessible::accessibleInterface(it->second));
          node && node->target() == &object)
        return node;
    // Cleaning up only when a node is about to be added keeps the map from growing with every
    // object that ever had one.
    Prune();
    auto* node = new NodeAccessible(const_cast<SceneAccessible&>(*this), object, IsWindow(object));
    // Qt's cache owns the node from here on, so it is kept by id and must be deleted through that
    // id, not with delete.
    ids_[k] = QAccessible::registerAccessibleInterface(node);
    return node;
  }

 private:
  // Stops at the first node on each branch; what lies below it turns up as that node's own
  // children. A plain panel holding a button with a label yields just the button. The caller has
  // already checked that `o` is shown.
  void Collect(GameObject& o, std::vector<GameObject*>& out) const {
    if (IsNode(o)) {
      out.push_back(&o);
      return;
    }
    for (const auto& child : o.children())
      if (child->activeAndLive()) Collect(*child, out);
  }
  // Nodes whose objects are gone go with them.
  void Prune() const {
    // The loop header has no increment because erase already returns the next entry. An id that Qt
    // no longer has a node for is simply dropped.
    for (auto it = ids_.begin(); it != ids_.end();) {
      auto* node = static_cast<NodeAccessible*>(QAccessible::accessibleInterface(it->second));
      if (node && node->target()) {
        ++it;
        continue;
      }
      if (node) QAccessible::deleteAccessibleInterface(it->second);
      it = ids_.erase(it);
    }
  }

  SceneView& view_;
  // Mutable because Qt's const queries make nodes on demand.
  mutable std::unordered_map<std::uint64_t, QAccessible::Id> ids_;
};

bool NodeAccessible::isValid() const {
  GameObject* o = target();
  // A hidden object makes its node invalid without removing it; the same node is valid again when
  // the object is shown.
  return o && o->activeInHierarchy();
}

QWindow* NodeAccessible::window() const {
  return scene_.view().windowHandle();
}

QAccessibleInterface* NodeAccessible::parent() const {
  GameObject* o = target();
  if (!o) return nullptr;
  // Objects that are not nodes are skipped, mirroring Collect; with no node above, the scene is
  // the parent.
  for (GameObject* p = o->parent(); p; p = p->parent())
    if (scene_.IsNode(*p)) return scene_.Node(*p);
  return &scene_;
}

int NodeAccessible::childCount() const {
  GameObject* o = target();
  return o ? static_cast<int>(scene_.Exposed(o).size()) : 0;
}

QAccessibleInterface* NodeAccessible::child(int index) const {
  GameObject* o = target();
  if (!o) return nullptr;
  const auto nodes = scene_.Exposed(o);
  return index >= 0 && index < static_cast<int>(nodes.size()) ? scene_.Node(*nodes[index])
                                                              : nullptr;
}

int NodeAccessible::indexOfChild(const QAccessibleInterface* child) const {
  GameObject* o = target();
  if (!o) return -1;
  const auto nodes = scene_.Exposed(o);
  for (size_t i = 0; i < nodes.size(); ++i)
    if (scene_.Node(*nodes[i]) == child) return static_cast<int>(i);
  return -1;
}

QAccessibleInterface* NodeAccessible::childAt(int x, int y) const {
  for (int i = childCount() - 1; i >= 0; --i)
    if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y)) return c;
  return nullptr;
}

QAccessible::Role NodeAccessible::role() const {
  GameObject* o = target();
  if (!o) return QAccessible::NoRole;
  if (window_) return QAccessible::Dialog;
  // Must come before the Button test, since a switch is a Button too and would otherwise be
  // reported as a push button.
  if (KnobOf(*o)) return QAccessible::CheckBox;
  if (o->GetComponent<platform::Button>()) return QAccessible::Button;
  if (o->GetComponent<platform::InputField>()) return QAccessible::EditableText;
  if (o->GetComponent<platform::Dropdown>()) return QAccessible::ComboBox;
  if (IsList(*o)) return QAccessible::List;
  if (IsRow(*o)) return QAccessible::ListItem;
  return QAccessible::StaticText;
}

QString NodeAccessible::text(QAccessible::Text t) const {
  GameObject* o = target();
  if (!o) return {};
  const int language = InterfaceLanguage(scene_.engine());
  if (auto* field = o->GetComponent<platform::InputField>()) {
    std::string placeholder;
    if (GameObject* p = field->placeholder.get())
      if (auto* label = p->GetComponent<platform::Text>()) placeholder = label->text;
    if (t == QAccessible::Value) return Q(field->text());
    if (t == QAccessible::Description) return Q(placeholder);
    // An empty field with placeholder "Title" is named "Title" and has an empty value; once it
    // holds "Milk", both name and value are "Milk" and "Title" remains the description.
    if (t == QAccessible::Name) return Q(field->text().empty() ? placeholder : field->text());
    return {};
  }
  if (auto* dropdown = o->GetComponent<platform::Dropdown>()) {
    const auto& options = dropdown->options();
    const std::string chosen =
        dropdown->value() >= 0 && dropdown->value() < static_cast<int>(options.size())
            ? options[static_cast<size_t>(dropdown->value())]
            : std::string();
    if (t == QAccessible::Name || t == QAccessible::Value) return Q(chosen);
    return {};
  }
  if (t != QAccessible::Name) return {};
  if (window_) {
    // A window is named by its title label ("ttl…"), else by its first label.
    std::string title;
    scene_.engine().ForEachObject([&](GameObject& below) {
      if (!title.empty()) return false;
      // Climbs from each object to see whether it lies within this window. A "ttl" object without
      // a shown label leaves the title empty, so the search goes on.
      for (const GameObject* p = &below; p; p = p->parent())
        if (p == o) {
          if (below.name().rfind("ttl", 0) == 0 && below.activeInHierarchy())
            title = LabelBelow(below);
          break;
        }
      return true;
    });
    return Q(title.empty() ? LabelBelow(*o) : title);
  }
  // A row is named by its label alone; it does not get an icon name from its object name.
  if (IsRow(*o)) return Q(LabelBelow(*o));
  return Q(AccessibleName(*o, language));
}

QRect NodeAccessible::rect() const {
  GameObject* o = target();
  const PlacedObject* placed = o ? scene_.view().layout().PlacedOf(o) : nullptr;
  if (!placed) return {};
  // Rounds outwards to whole pixels: from 10.4 to 20.2 becomes 10 to 21, a width of 11. Only the
  // corner needs mapping to the screen, as the size stays the same.
  const QRect local = placed->Visible().toAlignedRect();
  return QRect(scene_.view().mapToGlobal(local.topLeft()), local.size());
}

QAccessible::State NodeAccessible::state() const {
  QAccessible::State s;
  GameObject* o = target();
  if (!o) {
    s.invalid = true;
    return s;
  }
  // An object can be active, and so in the tree, yet have no place in the current layout; rect()
  // is empty for it too.
  if (!scene_.view().layout().PlacedOf(o)) {
    s.invisible = true;
    s.offscreen = true;
  }
  if (IsControl(*o)) {
    s.focusable = true;
    s.focused = scene_.engine().focus().focused() == o;
  }
  if (auto* button = o->GetComponent<platform::Button>()) {
    s.disabled = !button->interactable;
    if (KnobOf(*o)) {
      s.checkable = true;
      s.checked = SwitchedOn(*o);
    }
  }
  if (auto* field = o->GetComponent<platform::InputField>()) {
    s.editable = field->interactable;
    s.readOnly = !field->interactable;
    s.multiLine = field->multiline;
  }
  if (window_) s.modal = true;
  return s;
}

QStringList NodeAccessible::actionNames() const {
  GameObject* o = target();
  if (!o || !IsControl(*o)) return {};
  if (o->GetComponent<platform::Button>())
    return {KnobOf(*o) ? toggleAction() : pressAction(), setFocusAction()};
  return {setFocusAction()};
}

void NodeAccessible::doAction(const QString& name) {
  GameObject* o = target();
  if (!o) return;
  if (name == setFocusAction()) {
    scene_.engine().focus().Focus(o);
  } else if ((name == pressAction() || name == toggleAction()) &&
             o->GetComponent<platform::Button>()) {
    // Exactly a click: the tap goes in with the next frame's input.
    scene_.engine().QueueTap(o);
  }
  // The request comes over the accessibility bus, not as input the window sees: the clock may
  // sleep and is woken here.
  scene_.view().Wake();
  scene_.view().Refresh();
}

QAccessibleInterface* MakeAccessible(const QString& key, QObject* object) {
  // Asked once per class of the object's line; the view answers to its nearest Qt class.
  if (key == QLatin1String("QWidget"))
    if (auto* view = dynamic_cast<SceneView*>(object)) return new SceneAccessible(view);
  return nullptr;
}

}  // namespace

std::string AccessibleName(const GameObject& control, int language) {
  // A shown label wins over the icon: "btnSettings" in language 3 is "Einstellungen" only while it
  // has no label of its own.
  if (std::string label = LabelBelow(control); !label.empty()) return label;
  const std::optional<Icon> icon = IconOf(control.name());
  if (!icon) return {};
  const IconNames* names = &kIconNames[0];
  for (const auto& entry : kIconNames)
    if (entry.language == language) names = &entry;
  return names->names[static_cast<size_t>(*icon)];
}

void InstallAccessibleScene() {
  static const bool installed = [] {
    // Runs only when the static is first initialised, so the factory is not registered twice.
    QAccessible::installFactory(&MakeAccessible);
    return true;
  }();
  (void)installed;
}

void AnnounceFocus(SceneView& view, GameObject* focused) {
  // Tested first so that no nodes are made while nobody listens.
  if (!QAccessible::isActive()) return;
  QAccessibleInterface* scene = QAccessible::queryAccessibleInterface(&view);
  auto* sceneNode = dynamic_cast<SceneAccessible*>(scene);
  // Without InstallAccessibleScene the view has only Qt's ordinary widget interface, and nothing
  // is announced.
  if (!sceneNode) return;
  QAccessibleInterface* target = focused ? sceneNode->Node(*focused) : scene;
  QAccessibleEvent event(target, QAccessible::Focus);
  QAccessible::updateAccessibility(&event);
}

// The window must already be among the focus layers: a node made here asks IsWindow once, and the
// answer settles whether its role is Dialog.
void AnnounceWindow(SceneView& view, GameObject* window) {
  if (!QAccessible::isActive() || !window) return;
  auto* sceneNode = dynamic_cast<SceneAccessible*>(QAccessible::queryAccessibleInterface(&view));
  if (!sceneNode) return;
  QAccessibleEvent event(sceneNode->Node(*window), QAccessible::DialogStart);
  QAccessible::updateAccessibility(&event);
}

}  // namespace vn::player
