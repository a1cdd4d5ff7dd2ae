/*
 * Builds a self-contained scene as JSON, with buttons, text fields, a dropdown and a modal box on
 * one canvas. The controls hold no behaviour themselves: each names an object path, a component
 * and an action, and all of them lead to the one Probe on Canvas/Controller. Probe in turn gets
 * the paths of the modal and of the sound as its fields. These links are plain strings, so
 * renaming or moving an object means changing every path that leads to it. Paths that begin with
 * "./" start at the object holding them, the others at the root.
 */
#pragma once

#include <nlohmann/json.hpp>

namespace vn::test {

// Canvas                     light grey, full window
//   Row                      white, top; "0003Category" name button with a label, a delete
//                            button that cannot be pressed, a swatch image without a button
//   ShowModal                button opening Modal
//   Field                    one-line text field (Text, Placeholder inside, padded)
//   Notes                    multi-line text field
//   Choice                   dropdown with three options
//   Modal (hidden)           Dim (black, half transparent, full window) and Box with an OK button
//   Controller               Probe
inline nlohmann::json ControlsScene() {
  // Anchors are fractions of the parent, with y counted from the bottom: at the 1080 by 1920
  // reference, Row runs from x 54 to 1026 and from y 1632 to 1824. Offsets then shift the edges:
  // Field is 972 by 153.6, so 20 and 10 on each side leave 932 by 133.6 for its Text. Placeholder
  // has the same offsets, so the hint stands where the typed text goes. An object without anchors,
  // such as Dim, fills its parent. The literal is parsed anew on each call, and a syntax error in
  // it shows only at run time, as an exception.
  return nlohmann::json::parse(R"({
    "name": "controls",
    "reference": [1080, 1920],
    "objects": [{
      "name": "Canvas",
      "image": {"color": [0.93, 0.93, 0.93, 1]},
      "children": [
        {"name": "Row", "anchorMin": [0.05, 0.85], "anchorMax": [0.95, 0.95],
         "image": {"color": [1, 1, 1, 1], "radius": 24},
         "children": [
           {"name": "0003Category", "anchorMin": [0, 0], "anchorMax": [0.6, 1],
            "button": {"onClick": [{"target": "Canvas/Controller", "component": "Probe", "action": "Hit"}]},
            "children": [{"name": "Text", "text": {"text": "Shopping", "fontSize": 48, "align": "left"}}]},
           {"name": "0003Swatch", "anchorMin": [0.62, 0.2], "anchorMax": [0.72, 0.8],
            "image": {"sprite": "swatch", "color": [0.98, 0.11, 0.14, 1]}},
           {"name": "0003Delete", "anchorMin": [0.8, 0], "anchorMax": [1, 1],
            "image": {"sprite": "icon_delete", "color": [0.5, 0.5, 0.5, 1]},
            "button": {"interactable": false,
                       "onClick": [{"target": "Canvas/Controller", "component": "Probe", "action": "Hit"}]}}
         ]},
        {"name": "ShowModal", "anchorMin": [0.05, 0.72], "anchorMax": [0.5, 0.8],
         "image": {"color": [0.2, 0.4, 0.8, 1]},
         "button": {"onClick": [{"target": "Canvas/Controller", "component": "Probe", "action": "ShowModal"}]}},
        {"name": "Beep", "anchorMin": [0.55, 0.72], "anchorMax": [0.95, 0.8],
         "image": {"color": [0.2, 0.7, 0.3, 1]},
         "button": {"onClick": [{"target": "Canvas/Controller", "component": "Probe", "action": "Click"}]}},
        {"name": "Field", "anchorMin": [0.05, 0.6], "anchorMax": [0.95, 0.68],
         "image": {"color": [1, 1, 1, 1]},
         "inputField": {"text": "first", "textComponent": "./Text", "placeholder": "./Placeholder",
                        "onValueChanged": [{"target": "Canvas/Controller", "component": "Probe", "action": "Changed"}]},
         "children": [
           {"name": "Text", "offsetMin": [20, 10], "offsetMax": [-20, -10],
            "text": {"fontSize": 40, "align": "left"}},
           {"name": "Placeholder", "offsetMin": [20, 10], "offsetMax": [-20, -10],
            "text": {"text": "Title", "fontSize": 40, "align": "left", "color": [0.6, 0.6, 0.6, 1]}}
         ]},
        {"name": "Notes", "anchorMin": [0.05, 0.35], "anchorMax": [0.95, 0.55],
         "image": {"color": [1, 1, 1, 1]},
         "inputField": {"multiline": true, "textComponent": "./Text",
                        "onValueChanged": [{"target": "Canvas/Controller", "component": "Probe", "action": "Changed"}]},
         "children": [{"name": "Text", "text": {"fontSize": 40, "align": "left", "valign": "top"}}]},
        {"name": "Choice", "anchorMin": [0.05, 0.25], "anchorMax": [0.95, 0.31],
         "dropdown": {"options": ["one", "two", "three"], "value": 0, "caption": "./Label",
                      "onValueChanged": [{"target": "Canvas/Controller", "component": "Probe", "action": "Changed"}]},
         "children": [{"name": "Label", "text": {"fontSize": 40}}]},
        {"name": "Modal", "active": false, "children": [
          {"name": "Dim", "image": {"color": [0, 0, 0, 0.5]}},
          {"name": "Box", "anchorMin": [0.15, 0.4], "anchorMax": [0.85, 0.6],
           "image": {"color": [1, 1, 1, 1], "radius": 30},
           "children": [
             {"name": "OK", "anchorMin": [0.3, 0.1], "anchorMax": [0.7, 0.4],
              "image": {"color": [0.2, 0.4, 0.8, 1]},
              "button": {"onClick": [{"target": "Canvas/Controller", "component": "Probe", "action": "CloseModal"}]}}
           ]}
        ]},
        {"name": "click", "audio": {"clip": "click"}},
        {"name": "Controller", "behaviours": [{"type": "Probe",
          "fields": {"modal": "Canvas/Modal", "sound": "Canvas/click"}}]}
      ]}]
  })");
}

}  // namespace vn::test
