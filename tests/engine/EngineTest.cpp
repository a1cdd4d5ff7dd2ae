/*
 * Checks the engine through its public calls, on small scenes parsed from inline JSON. A typical
 * test builds an EngineFixture, finds objects by path, queues input or changes objects, runs
 * frames and then reads counters on a Probe or the state of components. RunFrame matters because
 * queued taps, queued text, pollers and deferred destroys take effect only inside it, while
 * lookups and direct setters act at once. The loader, dump, layout and log tests at the end need
 * less: a bare engine, a dump of one subtree, or no engine.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "EngineTestSupport.h"
#include "platform/engine/Button.h"
#include "platform/engine/Dropdown.h"
#include "platform/engine/EngineLog.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/RowSource.h"
#include "platform/engine/SceneDump.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/Text.h"

namespace vn::test {
namespace {

using nlohmann::json;
using platform::GameObject;

// Canvas
//   Shown            (active)
//     Deep/Leaf
//   Hidden           (inactive)
//     Leaf           (active itself, hidden by its parent)
//   List             rows A, B, C with a name button each
//   Controller       Probe, wired to List
json TreeScene() {
  // The button under A names Canvas/Controller before that object appears in the text, so targets
  // can be resolved only once the whole tree exists. Paths that start with "./" are relative to
  // the object that carries them, which lets a copy of A point at its own Shows and Hint.
  return json::parse(R"({
    "name": "t",
    "objects": [{
      "name": "Canvas",
      "children": [
        {"name": "Shown", "children": [{"name": "Deep", "children": [{"name": "Leaf"}]}]},
        {"name": "Hidden", "active": false, "children": [{"name": "Leaf"}, {"name": "OnlyHidden"}]},
        {"name": "List", "children": [
          {"name": "A", "anchorMin": [0, 0.8], "anchorMax": [1, 0.9],
           "children": [{"name": "0000Name", "text": {"text": "a"},
                         "button": {"onClick": [{"target": "Canvas/Controller", "component": "Probe", "action": "Hit"}]}},
                        {"name": "Field", "inputField": {"text": "x", "textComponent": "./Shows", "placeholder": "./Hint"},
                         "children": [{"name": "Shows", "text": {}}, {"name": "Hint", "text": {"text": "type here"}}]}]},
          {"name": "B"}, {"name": "C"}]},
        {"name": "Controller", "behaviours": [{"type": "Probe", "fields": {"list": "Canvas/List"}}]}
      ]}]
  })");
}

// A lookup by path or by name, and the name of the parent of what it should find.
struct LookupCase {
  // Passed to FindPath when byPath is set, otherwise to Find.
  const char* query;
  bool byPath;
  const char* expectedParent;  // nullptr: not found
};

// The array is taken by reference so that its length is deduced and a test can pass a plain table.
// An expected object must have a parent, since the parent's name is what tells two objects of the
// same name apart, as with the two called Leaf.
template <size_t N>
void ExpectLookups(platform::Engine& e, const LookupCase (&cases)[N]) {
  for (const auto& c : cases) {
    GameObject* found = c.byPath ? e.FindPath(c.query) : e.Find(c.query);
    if (!c.expectedParent) {
      EXPECT_EQ(found, nullptr) << c.query;
    } else {
      // A fatal failure returns from this helper only: the cases after it are skipped, but the
      // calling test goes on.
      ASSERT_NE(found, nullptr) << c.query;
      EXPECT_EQ(found->parent()->name(), c.expectedParent) << c.query;
    }
  }
}

// A list that makes a row "R<n>" with a part "P<n>" when a lookup asks for either.
class MadeRows final : public platform::RowSource {
 public:
  // The engine is handed a reference to this object, so the list has to unregister before it dies
  // and the engine has to outlive it. Tests get this order by declaring the fixture first.
  MadeRows(platform::Engine& engine, GameObject& parent) : engine_(engine), parent_(&parent) {
    engine_.AddRowSource(*this);
  }
  ~MadeRows() override { engine_.RemoveRowSource(*this); }

  // Only counts the call, so a test can compare the count with the number of frames run.
  bool FollowViewport() override {
    ++follows;
    return false;
  }
  // Both kinds of name lead to the same row: "P8" is cut to "8", row R8 is made with P8 inside it,
  // and P8 is returned. A null result means this list has nothing to offer for the name.
  GameObject* MakeNamed(std::string_view name, bool hiddenToo) override {
    if (name.size() < 2 || (name[0] != 'R' && name[0] != 'P')) return nullptr;
    // Tests the parent's whole chain of ancestors, not just its own flag. A lookup by name
    // therefore gets no row out of a list that is hidden at some level, while a lookup by path
    // passes hiddenToo and does.
    if (!hiddenToo && !parent_->activeInHierarchy()) return nullptr;
    const std::string n(name.substr(1));
    // Looking for the row first keeps one row for each number, whichever of its two names is asked
    // for, and means `made` counts rows rather than lookups.
    GameObject* row = parent_->Find("R" + n);
    if (!row) {
      // The parent takes ownership of the row; the pointer that comes back is only borrowed.
      row = parent_->AddChild(std::make_unique<GameObject>("R" + n));
      row->AddChild(std::make_unique<GameObject>("P" + n));
      ++made;
    }
    return name[0] == 'R' ? row : row->Find("P" + n);
  }
  GameObject* RowParent() const override { return parent_; }

  int follows = 0, made = 0;

 private:
  platform::Engine& engine_;
  platform::Handle<GameObject> parent_;
};

// A lookup that finds nothing is offered to the lists, which make the row it names: by name only
// in a shown list, by path in a hidden one too, and only below the list's own parent. Every frame
// lets the lists follow their viewports, until they unregister.
TEST(EngineRowSource, LookupsMakeTheRowsTheyAddressAndFramesLetListsFollow) {
  EngineFixture f(TreeScene());
  auto& e = f.engine;
  // Held by pointer so that it can be unregistered halfway through the test, while the other list
  // lives on to the end.
  auto shown = std::make_unique<MadeRows>(e, *e.FindPath("Canvas/List"));
  MadeRows hidden(e, *e.FindPath("Canvas/Hidden"));

  const LookupCase cases[] = {
      {"R7", false, "List"},
      {"P8", false, "R8"},
      {"Canvas/List/R9/P9", true, "R9"},
      {"Canvas/Hidden/R4", true, "Hidden"},
      {"Canvas/Shown/R5", true, nullptr},  // not a list's parent
      {"Q1", false, nullptr},              // no list makes it
  };
  ExpectLookups(e, cases);
  // R7, R8 and R9. Asking for P8 or for R9/P9 makes the row around the part, so each of those
  // counts once as well.
  EXPECT_EQ(shown->made, 3);
  // Only R4, which was asked for by path. R7 and P8 were asked for by name, and this list's parent
  // is inactive.
  EXPECT_EQ(hidden.made, 1);
  // Made once: the next lookup finds the row there.
  EXPECT_EQ(e.Find("R7"), e.FindPath("Canvas/List/R7"));
  EXPECT_EQ(shown->made, 3);

  e.RunFrame(1 / 60.f);
  e.RunFrame(1 / 60.f);
  // One call for each of the two frames, whether the list's parent is shown or hidden.
  EXPECT_EQ(shown->follows, 2);
  EXPECT_EQ(hidden.follows, 2);
  shown.reset();
  // Only the hidden list is still registered, and it turns down lookups by name, so no row is
  // made.
  EXPECT_EQ(e.Find("R20"), nullptr);
  e.RunFrame(1 / 60.f);
  // The third frame still reaches the list that stayed registered after the other one left.
  EXPECT_EQ(hidden.follows, 3);
}

TEST(EngineLookup, PathsReachHiddenObjectsButNamesOnlyShownOnes) {
  EngineFixture f(TreeScene());
  auto& e = f.engine;
  const LookupCase cases[] = {
      {"Canvas/Hidden/Leaf", true, "Hidden"},
      {"Canvas/Shown/Deep/Leaf", true, "Deep"},
      {"Canvas/Nope", true, nullptr},
      {"Leaf", false, "Deep"},         // the hidden Leaf comes first in order but is skipped
      {"OnlyHidden", false, nullptr},  // hidden: not found by name
      {"Hidden", false, nullptr},
      {"Deep", false, "Shown"},
  };
  ExpectLookups(e, cases);
}

TEST(EngineLookup, ActiveInHierarchyFollowsEveryAncestor) {
  EngineFixture f(TreeScene());
  GameObject* leaf = f.engine.FindPath("Canvas/Hidden/Leaf");
  // The leaf's own flag is set; it is the inactive parent that hides it.
  EXPECT_TRUE(leaf->activeSelf());
  EXPECT_FALSE(leaf->activeInHierarchy());
  // No frame is run after this: the change has to show in the very next query and in lookups by
  // name.
  f.engine.FindPath("Canvas/Hidden")->SetActive(true);
  EXPECT_TRUE(leaf->activeInHierarchy());
  EXPECT_EQ(f.engine.Find("OnlyHidden"), f.engine.FindPath("Canvas/Hidden/OnlyHidden"));
}

TEST(EngineDestroy, TakesEffectAtTheEndOfTheFrameSoALoopSeesEveryChild) {
  EngineFixture f(TreeScene());
  auto& e = f.engine;
  GameObject* list = e.FindPath("Canvas/List");
  auto* probe = e.FindPath("Canvas/Controller")->GetComponent<Probe>();
  // The tap runs the loop inside a frame: the child count must not change during it.
  GameObject* button = e.FindPath("Canvas/List/A/0000Name");
  // Added behind the Hit action that the scene already wired to this button, so a single tap runs
  // both in turn.
  button->GetComponent<platform::Button>()->onClick.push_back(
      {"Probe", "DestroyChildren", probe, [](platform::Behaviour& target) {
         auto& p = static_cast<Probe&>(target);
         p.DestroyChildren();
         // Still A, B and C although B and C have just been destroyed. DestroyChildren walks by
         // index: if B left at once, C would move to index 1, the count would fall to 2, and the
         // loop would stop at index 2 with C untouched.
         EXPECT_EQ(p.list->childCount(), 3u);
       }});
  e.QueueTap(button);
  e.RunFrame(1 / 60.f);
  // Fatal, because the next line reads child 0.
  ASSERT_EQ(list->childCount(), 1u);
  EXPECT_EQ(list->GetChild(0)->name(), "A");
  // The Hit from the scene ran in the same tap as the action added above.
  EXPECT_EQ(probe->hits, 1);
}

TEST(EngineDestroy, DestroyedObjectIsGoneFromLookupsAtOnceAndRunsItsHook) {
  EngineFixture f(TreeScene());
  auto& e = f.engine;
  e.RunFrame(1 / 60.f);
  GameObject* controller = e.FindPath("Canvas/Controller");
  auto* probe = controller->GetComponent<Probe>();
  // One frame is enough for each of the three hooks to have run exactly once.
  EXPECT_EQ(probe->awakes, 1);
  EXPECT_EQ(probe->starts, 1);
  EXPECT_EQ(probe->updates, 1);
  e.Destroy(controller);
  // The name stops resolving as soon as Destroy returns, though no frame has run yet and the
  // component can still be read, as the next check does.
  EXPECT_EQ(e.Find("Controller"), nullptr);
  EXPECT_EQ(probe->destroys, 0);
  // Starts at -1 so that a poller that never ran cannot be mistaken for one that saw a count of 0.
  int destroys = -1;
  probe->list = nullptr;
  // The count is copied out during the frame because the probe goes away with its object at the
  // end of it.
  e.AddPoller([&] { destroys = probe->destroys; });  // runs before the deferred destroys
  e.RunFrame(1 / 60.f);
  EXPECT_EQ(destroys, 0);
  EXPECT_EQ(e.FindPath("Canvas/Controller"), nullptr);
}

TEST(EngineInstantiate, CopyIsLastChildKeepsShownStateAndRemapsInnerReferences) {
  EngineFixture f(TreeScene());
  auto& e = f.engine;
  GameObject* list = e.FindPath("Canvas/List");
  GameObject* a = list->GetChild(0);
  // A hidden template must give a hidden copy, so both states are tried. Each pass adds one more
  // child to the list.
  for (bool shown : {true, false}) {
    a->SetActive(shown);
    GameObject* copy = e.Instantiate(*a, list);
    EXPECT_EQ(list->GetChild(list->childCount() - 1), copy);
    EXPECT_EQ(copy->activeSelf(), shown);
    EXPECT_EQ(copy->name(), "A");
    ASSERT_EQ(copy->childCount(), 2u);
    EXPECT_EQ(copy->Find("0000Name")->GetComponent<platform::Text>()->text, "a");
    EXPECT_EQ(copy->rect().anchorMin(), (platform::Vector2{0, 0.8f}));
    // The copy's field shows its text in its own label, not in the template's.
    auto* field = copy->Find("Field")->GetComponent<platform::InputField>();
    // The reference was wired inside A, so in the copy it has to lead to the copy's own Shows. The
    // two text checks below prove it by effect: the copy's label changes and A's keeps "x".
    EXPECT_EQ(field->textComponent, copy->Find("Field/Shows"));
    field->SetText("changed");
    EXPECT_EQ(copy->Find("Field/Shows")->GetComponent<platform::Text>()->text, "changed");
    EXPECT_EQ(a->Find("Field/Shows")->GetComponent<platform::Text>()->text, "x");
  }
  // Copies keep their bound actions: a tap on the copy's button runs the same operation.
  a->SetActive(true);
  GameObject* copy = e.Instantiate(*a, list);
  auto* probe = e.FindPath("Canvas/Controller")->GetComponent<Probe>();
  e.QueueTap(copy->Find("0000Name"));
  e.RunFrame(1 / 60.f);
  EXPECT_EQ(probe->hits, 1);
  // A tap also selects the object it lands on.
  EXPECT_EQ(e.eventSystem().currentSelectedGameObject, copy->Find("0000Name"));
  // Copies share their list of actions until one changes it. An action added to the copy is the
  // copy's alone, and one that adds to its own button's list while it runs neither disturbs the
  // tap under way nor runs in it.
  auto* copied = copy->Find("0000Name")->GetComponent<platform::Button>();
  // The list is now Hit and Grow. Grow counts one hit itself and then appends another copy of the
  // first entry, the plain Hit from the scene.
  copied->onClick.push_back({"Probe", "Grow", probe, [copied](platform::Behaviour& target) {
                               static_cast<Probe&>(target).Hit();
                               // Changes the list while the tap is still going through it, so the
                               // tap must work from the entries it began with.
                               copied->onClick.push_back(copied->onClick.list().front());
                             }});
  // The first tap runs Hit and Grow, which is 2, and leaves Hit, Grow, Hit. The second runs those
  // three, which is 3. The template's button still has its single Hit, which is 1.
  struct Tap {
    GameObject* row;
    int hits;
  } taps[] = {{copy, 2}, {copy, 3}, {a, 1}};
  for (const auto& t : taps) {
    probe->hits = 0;
    e.QueueTap(t.row->Find("0000Name"));
    e.RunFrame(1 / 60.f);
    EXPECT_EQ(probe->hits, t.hits) << t.row->name();
  }
}

// A copy drawn over in place is what a fresh copy would be, and nothing that pointed at it before
// reaches it: the engine's handles stay as safe as after a destroy.
TEST(EngineReinstantiate, TurnsAnOldCopyIntoAFreshOneThatOldReferencesDoNotReach) {
  EngineFixture f(TreeScene());
  auto& e = f.engine;
  GameObject* list = e.FindPath("Canvas/List");
  GameObject* a = list->GetChild(0);
  auto* probe = e.FindPath("Canvas/Controller")->GetComponent<Probe>();
  // From here on everything about this copy is made to differ from its template, so that anything
  // left over after the redraw shows up in the comparison of dumps.
  GameObject* copy = e.Instantiate(*a, list);
  // The old copy shows another entry, moved, half hidden, typed into, with its button selected.
  copy->set_name("0003A");
  copy->rect().SetAnchorMin({0, 0.1f});
  copy->Find("Field")->SetActive(false);
  copy->Find("0000Name")->GetComponent<platform::Text>()->text = "old entry";
  copy->Find("Field")->GetComponent<platform::InputField>()->SetText("typed");
  GameObject* oldButton = copy->Find("0000Name");
  e.QueueTap(oldButton);
  e.RunFrame(1 / 60.f);
  ASSERT_EQ(probe->hits, 1);
  ASSERT_EQ(e.eventSystem().currentSelectedGameObject, oldButton);
  // Handles to the row, to a part and to a component are taken separately, because each kind has
  // to let go.
  const platform::Handle<GameObject> oldRow = copy, oldPart = oldButton;
  const platform::Handle<platform::Text> oldLabel = oldButton->GetComponent<platform::Text>();
  e.QueueTap(oldButton);  // queued before, run after
  // The template changes after the copy was made, so a correct redraw must read "entry 0", neither
  // the "old entry" set above nor the "a" first copied.
  a->Find("0000Name")->GetComponent<platform::Text>()->text = "entry 0";

  // Noted before the redraw, to check that the row keeps its position instead of moving to the end
  // as a new copy would.
  const size_t place = static_cast<size_t>(copy->SiblingIndex());
  ASSERT_TRUE(e.Reinstantiate(*a, *copy));
  EXPECT_EQ(list->GetChild(place), copy);
  // The reference is a copy made at this moment, so the name, anchors, active flags and texts set
  // above must all be back to the template's.
  EXPECT_EQ(platform::DumpObject(*copy), platform::DumpObject(*e.Instantiate(*a, list)));
  auto* field = copy->Find("Field")->GetComponent<platform::InputField>();
  EXPECT_EQ(field->textComponent, copy->Find("Field/Shows"));
  // The raw pointer still leads to the row, since the object was reused, yet a handle taken before
  // the redraw reads as null, just as if the old row had been destroyed.
  EXPECT_EQ(oldRow.get(), nullptr);
  EXPECT_EQ(oldPart.get(), nullptr);
  EXPECT_EQ(oldLabel.get(), nullptr);
  // The selected button was part of the old copy, so the selection is dropped with it.
  EXPECT_EQ(e.eventSystem().currentSelectedGameObject, nullptr);
  e.RunFrame(1 / 60.f);
  // Still the single hit from the first tap: the one queued before the redraw was discarded,
  // although its button still exists at the same address.
  EXPECT_EQ(probe->hits, 1);
  // Its own actions still run, for taps that name it as it is now.
  e.QueueTap(copy->Find("0000Name"));
  e.RunFrame(1 / 60.f);
  EXPECT_EQ(probe->hits, 2);
}

TEST(EngineReinstantiate, RefusesWhatACopyCouldNotBeChangingNothing) {
  struct Case {
    const char* what;
    // Makes the copy unfit; returns the object to draw the template over.
    std::function<GameObject*(platform::Engine&, GameObject& original, GameObject& copy)> spoil;
  } cases[] = {
      {"a child more",
       [](platform::Engine&, GameObject&, GameObject& copy) {
         copy.AddChild(std::make_unique<GameObject>("extra"));
         return &copy;
       }},
      {"a component more",
       [](platform::Engine&, GameObject&, GameObject& copy) {
         // Added two levels down, so comparing only the roots of the two trees would miss it.
         copy.Find("Field/Shows")->AddComponent<platform::Image>();
         return &copy;
       }},
      {"a behaviour inside",
       [](platform::Engine& e, GameObject&, GameObject& copy) {
         // The template has no behaviour on its Field, so the copy no longer matches it.
         e.AddBehaviour(*copy.Find("Field"), "Probe");
         return &copy;
       }},
      {"a part pending destruction",
       [](platform::Engine& e, GameObject&, GameObject& copy) {
         // No frame runs before the redraw is tried, so Hint is still in the tree and merely
         // marked.
         e.Destroy(copy.Find("Field/Hint"));
         return &copy;
       }},
      {"the original itself",
       [](platform::Engine&, GameObject& original, GameObject&) { return &original; }},
      {"a part of the original",
       [](platform::Engine&, GameObject& original, GameObject&) { return original.Find("Field"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case spoils its scene, so each one gets a new engine.
    EngineFixture f(TreeScene());
    auto& e = f.engine;
    GameObject* list = e.FindPath("Canvas/List");
    GameObject* a = list->GetChild(0);
    GameObject* copy = e.Instantiate(*a, list);
    // A mark that a partial redraw would wipe out by putting back the template's "a".
    copy->Find("0000Name")->GetComponent<platform::Text>()->text = "kept";
    GameObject* target = c.spoil(e, *a, *copy);
    // Taken after the spoiling, so what is compared is the effect of the refused call alone.
    const json before = platform::DumpObject(*target);
    const platform::Handle<GameObject> held = target;
    EXPECT_FALSE(e.Reinstantiate(*a, *target));
    // A refusal must leave existing handles valid, in contrast to a redraw that succeeds, which
    // cuts them off.
    EXPECT_EQ(held.get(), target);
    EXPECT_EQ(platform::DumpObject(*target), before);
  }
}

TEST(EngineInput, TapsReachOnlyShownInteractableButtons) {
  EngineFixture f(TreeScene());
  auto& e = f.engine;
  auto* probe = e.FindPath("Canvas/Controller")->GetComponent<Probe>();
  GameObject* button = e.FindPath("Canvas/List/A/0000Name");
  struct Case {
    bool listShown, interactable;
    int hits;
  } cases[] = {{true, true, 1}, {true, false, 0}, {false, true, 0}};
  // The cases share one scene, so each sets both flags and clears the counter instead of relying
  // on the case before it. In the last one the button itself is fine but its list is hidden.
  for (const auto& c : cases) {
    probe->hits = 0;
    e.FindPath("Canvas/List")->SetActive(c.listShown);
    button->GetComponent<platform::Button>()->interactable = c.interactable;
    e.QueueTap(button);
    e.RunFrame(1 / 60.f);
    EXPECT_EQ(probe->hits, c.hits) << c.listShown << c.interactable;
  }
}

TEST(EngineInput, FieldChangeActionsRunOnlyWhenTheTextChanges) {
  EngineFixture f(TreeScene());
  auto& e = f.engine;
  auto* probe = e.FindPath("Canvas/Controller")->GetComponent<Probe>();
  auto* field = e.FindPath("Canvas/List/A/Field")->GetComponent<platform::InputField>();
  field->onValueChanged.push_back(
      {"Probe", "Hit", probe, [](platform::Behaviour& b) { static_cast<Probe&>(b).Hit(); }});
  field->SetText("x");  // unchanged
  EXPECT_EQ(probe->hits, 0);
  // The action runs inside SetText itself, so no frame is needed before the count is read.
  field->SetText("by code");
  EXPECT_EQ(probe->hits, 1);
  // Typed text waits for the next frame, then goes through the same change action as text set by
  // code, which brings the count to 2.
  e.QueueText(field, "typed");
  e.RunFrame(1 / 60.f);
  EXPECT_EQ(probe->hits, 2);
  EXPECT_EQ(field->text(), "typed");
}

TEST(EngineInput, KeyDownOnlyInTheFirstHeldFrame) {
  EngineFixture f(TreeScene());
  auto& e = f.engine;
  using platform::KeyCode;
  std::vector<std::pair<bool, bool>> seen;  // (down, held) per frame
  // Pollers run once a frame, so the three frames below leave three entries.
  e.AddPoller([&] {
    seen.emplace_back(e.input().GetKeyDown(KeyCode::Escape), e.input().GetKey(KeyCode::Escape));
  });
  // Held state is set between frames. The press counts as down in the first frame that sees it, is
  // merely held in the second, and both flags are off once it is released.
  e.input().SetHeld(KeyCode::Escape, true);
  e.RunFrame(0.1f);
  e.RunFrame(0.1f);
  e.input().SetHeld(KeyCode::Escape, false);
  e.RunFrame(0.1f);
  EXPECT_EQ(seen,
            (std::vector<std::pair<bool, bool>>{{true, true}, {false, true}, {false, false}}));
}

TEST(EngineDropdown, ValueIsClampedAndShownInTheCaption) {
  EngineFixture f(json::parse(R"({"objects": [{"name": "D",
      "dropdown": {"options": ["one", "two"], "value": 1, "caption": "./Label"},
      "children": [{"name": "Label", "text": {}}]}]})"));
  auto* d = f.engine.FindPath("D")->GetComponent<platform::Dropdown>();
  auto* caption = f.engine.FindPath("D/Label")->GetComponent<platform::Text>();
  // The caption already shows the option at the loaded value, before SetValue is ever called.
  EXPECT_EQ(caption->text, "two");
  // With two options the valid values are 0 and 1, so 5 becomes 1 and -3 becomes 0. The first pair
  // is spelled out to give the list its element type.
  for (auto [set, expected] : {std::pair{0, 0}, {5, 1}, {-3, 0}}) {
    d->SetValue(set);
    EXPECT_EQ(d->value(), expected);
    EXPECT_EQ(caption->text, d->options()[static_cast<size_t>(expected)]);
  }
}

TEST(RectTransformTest, ResolvesAnchorsAndOffsetsInsideTheParent) {
  const platform::Rect parent{100, 200, 1000, 2000};
  // Position is the parent's origin plus the lower anchor times the parent's size plus the lower
  // offset; size is the anchor span times the parent's size plus the difference of the offsets. In
  // the third case y is 200 + 1 * 2000 - 160 = 2040, the width is 1000 - 10 - 10 = 980, and the
  // height comes from the offsets alone, 0 + 160. In the last, both anchors meet at the centre, so
  // x is 100 + 500 - 50 = 550.
  struct Case {
    platform::Vector2 aMin, aMax, oMin, oMax;
    platform::Rect expected;
  } cases[] = {
      {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {100, 200, 1000, 2000}},
      {{0.1f, 0.8f}, {0.9f, 0.9f}, {0, 0}, {0, 0}, {200, 1800, 800, 200}},
      {{0, 1}, {1, 1}, {10, -160}, {-10, 0}, {110, 2040, 980, 160}},
      {{0.5f, 0.5f}, {0.5f, 0.5f}, {-50, -25}, {50, 25}, {550, 1175, 100, 50}},
  };
  for (const auto& c : cases) {
    platform::RectTransform rt;
    rt.SetAnchorMin(c.aMin);
    rt.SetAnchorMax(c.aMax);
    rt.SetOffsetMin(c.oMin);
    rt.SetOffsetMax(c.oMax);
    const platform::Rect r = rt.Resolve(parent);
    // Compared with a tolerance, as anchors such as 0.1f have no exact binary value.
    EXPECT_FLOAT_EQ(r.x, c.expected.x);
    EXPECT_FLOAT_EQ(r.y, c.expected.y);
    EXPECT_FLOAT_EQ(r.width, c.expected.width);
    EXPECT_FLOAT_EQ(r.height, c.expected.height);
  }
}

TEST(SceneLoaderTest, RejectsWhatItCannotBuildNamingTheObject) {
  platform::Engine engine(platform::EngineOptions{{}, &ProbeRegistry()});
  // Each message is a fragment that must appear somewhere in the error. The anchor with one number
  // has to be reported with the name of its object; the object with a misspelled key has no name
  // to report, so only "scene" is looked for.
  struct Case {
    const char* scene;
    const char* message;
  } cases[] = {
      {R"({"objects": [{"name": "A", "behaviours": [{"type": "Nope"}]}]})", "unknown behaviour"},
      {R"({"objects": [{"name": "A", "behaviours": [{"type": "Probe", "fields": {"zz": "A"}}]}]})",
       "no field \"zz\""},
      {R"({"objects": [{"name": "A", "behaviours": [{"type": "Probe", "fields": {"list": "A/B"}}]}]})",
       "no object at \"A/B\""},
      {R"({"objects": [{"name": "A", "button": {"onClick": [{"target": "A", "component": "Probe", "action": "Zap"}]}}]})",
       "no action \"Zap\""},
      {R"({"objects": [{"name": "A", "anchorMin": [0]}]})", "\"A\""},
      {R"({"objects": [{"nom": "A"}]})", "scene"},
  };
  for (const auto& c : cases) {
    // Only std::runtime_error counts as a proper refusal. The JSON library's own exceptions do not
    // derive from it, so one that leaked out of the loader would fail the test.
    try {
      platform::BuildScene(engine, json::parse(c.scene));
      ADD_FAILURE() << "accepted " << c.scene;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// `depth` objects each the only child of the one above, `width` leaves under the deepest.
std::string NestedScene(int depth, int width) {
  std::string text = R"({"objects": [)";
  // NestedScene(1, 2) opens one N, writes two L objects parted by a comma, then closes N and the
  // scene. A width of 0 leaves the deepest children array empty.
  for (int i = 0; i < depth; ++i) text += R"({"name": "N", "children": [)";
  for (int i = 0; i < width; ++i) text += std::string(i ? "," : "") + R"({"name": "L"})";
  for (int i = 0; i < depth; ++i) text += "]}";
  return text + "]}";
}

TEST(SceneLoaderTest, HostileFilesFailNamingTheFileWithinBoundedMemory) {
  platform::Engine engine(platform::EngineOptions{{}, &ProbeRegistry()});
  // The process id keeps test processes that run at the same time out of each other's files.
  const auto dir =
      std::filesystem::temp_directory_path() / ("vn-scenes-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // Each level adds an object and an array to the JSON nesting. Depth 60 with a leaf makes 2 + 120
  // + 1 = 123 open brackets and must load; depth 64 makes 2 + 128 = 130 and must not. The run of
  // bare brackets is not even complete JSON, yet the error expected is the one about depth, so
  // that limit has to act while the text is being read.
  struct Case {
    const char* what;
    std::string text;
    const char* message;  // null: loads
  } cases[] = {
      {"deepest we allow", NestedScene(60, 1), nullptr},
      {"nested 50,000 deep", NestedScene(50'000, 0), "nested deeper than"},
      {"just too deep", NestedScene(64, 0), "nested deeper than"},
      {"200,000 siblings", NestedScene(1, 200'000), "more than 100000 objects"},
      {"plain arrays nested", std::string(100'000, '['), "nested deeper than"},
  };
  for (const auto& c : cases) {
    const auto file = (dir / "hostile.json").string();
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // loader opens the file. Opening it also empties what the previous case wrote.
    std::ofstream(file) << c.text;
    try {
      auto scene = platform::LoadSceneFile(engine, file);
      // Reached only when nothing was thrown, which is right just for the case without a message.
      EXPECT_EQ(c.message, nullptr) << c.what;
    } catch (const std::runtime_error& e) {
      ASSERT_NE(c.message, nullptr) << c.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      // Besides the reason, the error must carry the path of the file.
      EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(SceneDumpTest, ShowsNamesFlagsChildrenAndComponentState) {
  EngineFixture f(TreeScene());
  const json dump = platform::DumpObject(*f.engine.FindPath("Canvas/List/A"));
  EXPECT_EQ(dump["name"], "A");
  EXPECT_EQ(dump["active"], true);
  // The comparison is exact, and 0.8f widened to double is about 0.80000001, so the dump has to
  // turn the float into the short decimal for this to hold.
  EXPECT_EQ(dump["rect"]["anchorMin"], json::parse("[0.0, 0.8]"));
  EXPECT_EQ(dump["children"][0]["name"], "0000Name");
  EXPECT_EQ(dump["children"][0]["text"]["text"], "a");
  EXPECT_EQ(dump["children"][0]["button"]["interactable"], true);
  EXPECT_EQ(dump["children"][1]["inputField"]["text"], "x");
  // The placeholder is dumped as the text of the label it refers to, not as a path.
  EXPECT_EQ(dump["children"][1]["inputField"]["placeholder"], "type here");
}

}  // namespace
}  // namespace vn::test

namespace vn::test {
namespace {

// A long run writes to the log without end: only the newest lines are kept, and `log` still gets
// every kept line once.
TEST(EngineLogTest, KeepsOnlyTheNewestLines) {
  platform::EngineLog log;
  log.Write("first");
  // Taking the lines also marks them as taken, so "first" must not come back later.
  EXPECT_EQ(log.TakeNew(), std::vector<std::string>{"first"});
  for (int i = 0; i < 25'000; ++i) log.Write("line " + std::to_string(i));
  EXPECT_LE(log.all().size(), platform::EngineLog::kKept);
  EXPECT_EQ(log.all().back(), "line 24999");
  const auto fresh = log.TakeNew();
  // Of the 25,000 lines written since the last take, only those still kept are handed out. Equal
  // sizes also show that "first", already taken, is no longer among the kept lines.
  EXPECT_EQ(fresh.size(), log.all().size());
  EXPECT_EQ(fresh.back(), "line 24999");
  log.Warn("a warning");
  // A warning arrives through the same queue, with its text unchanged.
  EXPECT_EQ(log.TakeNew(), std::vector<std::string>{"a warning"});
}

}  // namespace
}  // namespace vn::test
