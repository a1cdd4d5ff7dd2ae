#pragma once

#include <string>

namespace vn::platform {
class Engine;
class GameObject;
}  // namespace vn::platform

namespace vn::player {

class SceneView;

// The painted controls as Qt's accessibility tree, so a screen reader sees the scene: a node per
// button (push button; a check box for a switch), text field (editable text, its placeholder as
// description), dropdown (combo box), list and row (list, list item), shown text, and each open
// window (dialog, named by its title) below the window's own node. While a window is open only
// it is in the tree, as only it takes presses. A button's default action taps it.

// Gives every SceneView its accessible node from now on; calling it again does nothing.
void InstallAccessibleScene();

// Tells assistive technology that the focus ring moved to `focused` (null: off the scene's
// controls), and that `window` opened on top; nothing while no assistive technology listens.
void AnnounceFocus(SceneView& view, platform::GameObject* focused);
void AnnounceWindow(SceneView& view, platform::GameObject* window);

// The name the tree gives a control: its label, or for a control that only shows an icon a name
// in our own words in the interface language (`language`: the interface's language number).
std::string AccessibleName(const platform::GameObject& control, int language);

}  // namespace vn::player
