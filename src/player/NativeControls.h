#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "player/CanvasLayout.h"

class QComboBox;
class QObject;
class QWidget;

namespace vn::platform {
class Dropdown;
class Engine;
class GameObject;
class InputField;
}  // namespace vn::platform

namespace vn::player {

// The native Qt widgets over the scene's text fields (line or plain-text edits) and dropdowns
// (combo boxes). A widget exists while its object is shown and is visible while nothing is drawn
// over it and its middle is inside its viewports (a widget partly scrolled out shows only its
// part inside); edits by the user go to the engine as queued input, and what code sets in the scene
// comes over to the widget at the next Sync, without being sent back.
class NativeControls {
 public:
  // The widgets become children of `host`; `keyFilter` sees their key events first.
  NativeControls(QWidget& host, platform::Engine& engine, QObject* keyFilter);
  ~NativeControls();
  NativeControls(const NativeControls&) = delete;
  NativeControls& operator=(const NativeControls&) = delete;

  // After every frame and resize, with the layout of that moment.
  void Sync(const CanvasLayout& layout);
  // True for a label that a native widget shows and the painter leaves out.
  bool Hosts(const platform::GameObject* label) const { return hosted_.count(label) > 0; }

  QWidget* EditorOf(const platform::InputField* field) const;
  QComboBox* ComboOf(const platform::Dropdown* dropdown) const;

 private:
  struct Field {
    QWidget* widget = nullptr;
    bool multiline = false;
    std::string engineText;   // the field's text at the last Sync
    bool showNewest = false;  // the app set the text: scroll to its end once placed
  };
  struct Combo {
    QComboBox* widget = nullptr;
    std::vector<std::string> options;
    int value = -1;
  };

  void SyncField(platform::InputField& field, const PlacedObject& placed, bool reachable,
                 const CanvasLayout& layout);
  void SyncCombo(platform::Dropdown& dropdown, const PlacedObject& placed, bool reachable,
                 const CanvasLayout& layout);
  Field MakeField(platform::InputField& field);
  Combo MakeCombo(platform::Dropdown& dropdown);

  QWidget& host_;
  platform::Engine& engine_;
  QObject* keyFilter_;
  std::unordered_map<const platform::InputField*, Field> fields_;
  std::unordered_map<const platform::Dropdown*, Combo> combos_;
  std::unordered_set<const platform::GameObject*> hosted_;
  bool applying_ = false;  // set while code's changes are copied into a widget
};

}  // namespace vn::player
