/*
 * Shows interstitials made from local JSON card files, drawn as an overlay of the engine's own
 * objects. An engine poller calls Poll, which steps each ad that still exists. LoadAd only notes
 * the request; a later Step picks the card, waits out the load time and raises the event. Show,
 * Back and the overlay's buttons change the ad's state at once but queue their events for Step, so
 * handlers run outside the call that caused them. The network holds its ads weakly, so whoever
 * asked for one must keep it.
 */
#include "platform/ads/HouseAdNetwork.h"

#include <algorithm>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/android/Activity.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Button.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Image.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Text.h"

namespace vn::platform {

HouseCardsRead ReadHouseCards(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {false, {}, "cannot open " + file.string()};
  HouseCardsRead read;
  try {
    const nlohmann::json doc = nlohmann::json::parse(in);
    // The two button labels are optional and keep the defaults of the struct when absent. Each
    // card needs a title and a text; its link may be missing.
    read.cards.open = doc.value("open", read.cards.open);
    read.cards.close = doc.value("close", read.cards.close);
    for (const auto& entry : doc.at("cards")) {
      HouseCard card{entry.at("title").get<std::string>(), entry.at("text").get<std::string>(),
                     entry.value("link", std::string())};
      read.cards.cards.push_back(std::move(card));
    }
  } catch (const nlohmann::json::exception& e) {
    // One malformed card fails the whole file, and the cards read before it are dropped with the
    // result.
    return {false, {}, file.string() + ": " + e.what()};
  }
  read.ok = true;
  return read;
}

namespace {

// What the overlay's buttons run through: a tap reaches the ad only while both still exist.
class OverlayButtons : public Behaviour {
 public:
  std::function<void()> close;
  std::function<void()> open;
};

// `min` and `max` are anchors, fractions of the parent's rectangle, so {0, 0} to {1, 1} covers it
// fully. The parent owns the new object.
GameObject& Child(GameObject& parent, const std::string& name, Vector2 min, Vector2 max) {
  auto* child = parent.AddChild(std::make_unique<GameObject>(name));
  child->rect().SetAnchorMin(min);
  child->rect().SetAnchorMax(max);
  return *child;
}

Text& Label(GameObject& object, const std::string& text, float size, bool bold, Color color) {
  auto& label = object.AddComponent<Text>();
  label.text = text;
  label.fontSize = size;
  label.bold = bold;
  label.color = color;
  return label;
}

void MakeButton(GameObject& object, OverlayButtons& target, const char* action,
                std::function<void(OverlayButtons&)> run, Color fill, const std::string& text,
                Color textColor) {
  auto& image = object.AddComponent<Image>();
  image.color = fill;
  image.cornerRadius = 24.0f;
  auto& button = object.AddComponent<Button>();
  TapAction tap;
  tap.component = "Interstitial";
  tap.action = action;
  tap.target = &target;
  // The cast holds because `tap.target` is set from the OverlayButtons parameter just above.
  tap.run = [run = std::move(run)](Behaviour& b) { run(static_cast<OverlayButtons&>(b)); };
  button.onClick.push_back(std::move(tap));
  Label(Child(object, object.name() + "Text", {0, 0}, {1, 1}), text, 44.0f, true, textColor);
}

}  // namespace

// Moves from Idle through Loading and Loaded to Shown and Closed; a new LoadAd is accepted in each
// state but Shown. It must be created as a shared_ptr, because the overlay's buttons reach it
// through weak_from_this.
class HouseAdNetwork::Ad : public InterstitialAd, public std::enable_shared_from_this<Ad> {
 public:
  Ad(Engine& engine, std::string adUnitId) : engine_(engine), adUnitId_(std::move(adUnitId)) {}

  void LoadAd(const AdRequest&) override {
    if (destroyed_ || state_ == State::Shown) return;
    // A loaded ad that was not shown is given up here, and two calls before the next Step make one
    // load.
    state_ = State::Loading;
    loadRequested_ = true;
  }
  bool IsLoaded() const override { return !destroyed_ && state_ == State::Loaded; }
  void Show() override {
    if (destroyed_ || state_ != State::Loaded) return;
    BuildOverlay();
    state_ = State::Shown;
    // Capturing plain `this` is enough: the queue belongs to the ad, and Poll holds a shared_ptr
    // to it while Step runs the events.
    Queue([this] {
      if (OnAdOpening) OnAdOpening();
    });
  }
  bool IsShown() const override { return !destroyed_ && state_ == State::Shown; }
  void BackPressed() override { Close(); }
  void Destroy() override {
    TakeDown();
    destroyed_ = true;
    // Drops the events still queued. Those that Step has already taken out are stopped by its own
    // test of `destroyed_`, which is not reset once set.
    pending_.clear();
    OnAdLoaded = nullptr;
    OnAdFailedToLoad = nullptr;
    OnAdOpening = nullptr;
    OnAdClosed = nullptr;
    OnAdLeavingApplication = nullptr;
  }

  // When Step next has work.
  float NextDue() const {
    if (destroyed_) return kNeverDue;
    if (loadRequested_ || !pending_.empty()) return kDueNow;
    // Only a running load has a time to wait for; in the other states the ad sleeps until a call
    // or a tap gives it work.
    return state_ == State::Loading ? readyAt_ : kNeverDue;
  }

  // One step of the network's poller.
  void Step(HouseAdNetwork& network) {
    if (destroyed_) return;
    if (loadRequested_) {
      loadRequested_ = false;
      if (HouseCardsRead next = network.NextCard(); next.ok) {
        // A successful NextCard returns exactly one card, so front() has something to take.
        card_ = std::move(next.cards.cards.front());
        open_ = std::move(next.cards.open);
        close_ = std::move(next.cards.close);
        // Requested at engine time 12 with a load time of 1 second, the ad is ready at 13. A
        // failure does not wait: it is queued and raised within the same Step.
        readyAt_ = engine_.time().time + static_cast<float>(network.options_.loadSeconds);
      } else {
        state_ = State::Idle;
        Queue([this, error = std::move(next.error)] {
          if (OnAdFailedToLoad) OnAdFailedToLoad(error);
        });
      }
    }
    if (state_ == State::Loading && !loadRequested_ && engine_.time().time >= readyAt_) {
      state_ = State::Loaded;
      Queue([this] {
        if (OnAdLoaded) OnAdLoaded();
      });
    }
    // A handler may destroy this ad or ask for another; each event checks again.
    auto events = std::move(pending_);
    // Events that a handler queues land in the emptied `pending_` and run in the next Step,
    // instead of growing the list being looped over.
    pending_.clear();
    for (auto& event : events)
      if (!destroyed_) event();
  }

 private:
  enum class State { Idle, Loading, Loaded, Shown, Closed };

  void Queue(std::function<void()> event) { pending_.push_back(std::move(event)); }

  void Close() {
    // A second tap, or Back after a tap, finds the state no longer Shown, so one showing gives one
    // OnAdClosed.
    if (destroyed_ || state_ != State::Shown) return;
    TakeDown();
    state_ = State::Closed;
    Queue([this] {
      if (OnAdClosed) OnAdClosed();
    });
  }

  void OpenLink() {
    if (destroyed_ || state_ != State::Shown || card_.link.empty()) return;
    // The event is raised in a later Step, after the link has been passed on, and also when there
    // is no opener service. The overlay stays up.
    Queue([this] {
      if (OnAdLeavingApplication) OnAdLeavingApplication();
    });
    if (auto opener = engine_.services().Get<UrlOpener>()) opener->Open(card_.link);
  }

  void TakeDown() {
    // The handle gives null when the overlay is already gone, so taking it down twice does
    // nothing.
    if (GameObject* overlay = overlay_.get()) engine_.Destroy(overlay);
    overlay_ = nullptr;
  }

  void BuildOverlay() {
    GameObject* root = engine_.CreateRoot("Interstitial");
    // Over whatever scene is active, and over the next one if a load replaces it meanwhile.
    engine_.DontDestroyOnLoad(root);
    overlay_ = root;
    root->AddComponent<Image>().color = {0.05f, 0.07f, 0.09f, 0.82f};
    auto& buttons = root->AddComponent<OverlayButtons>();
    // The buttons hold the ad weakly: a shared_ptr would let the overlay keep the ad alive, and a
    // plain pointer could outlast it.
    std::weak_ptr<Ad> self = weak_from_this();

    GameObject& card = Child(*root, "InterstitialCard", {0.07f, 0.24f}, {0.93f, 0.76f});
    auto& panel = card.AddComponent<Image>();
    panel.color = {0.98f, 0.97f, 0.94f, 1.0f};
    panel.cornerRadius = 36.0f;
    const Color ink{0.17f, 0.24f, 0.31f, 1.0f};
    Label(Child(card, "InterstitialTitle", {0.08f, 0.70f}, {0.92f, 0.92f}), card_.title, 64.0f,
          true, ink);
    Label(Child(card, "InterstitialText", {0.08f, 0.28f}, {0.92f, 0.68f}), card_.text, 44.0f, false,
          ink);

    const bool link = !card_.link.empty();
    // With a link the two buttons share the row, 0.08 to 0.46 and 0.54 to 0.92; without one, Close
    // is centred from 0.28 to 0.72.
    GameObject& close = Child(card, "InterstitialClose", {link ? 0.54f : 0.28f, 0.06f},
                              {link ? 0.92f : 0.72f, 0.20f});
    MakeButton(
        close, buttons, "Close",
        [self](OverlayButtons&) {
          if (auto ad = self.lock()) ad->Close();
        },
        {0.88f, 0.86f, 0.82f, 1.0f}, close_, ink);
    if (link) {
      GameObject& open = Child(card, "InterstitialOpen", {0.08f, 0.06f}, {0.46f, 0.20f});
      MakeButton(open, buttons, "Open",
                 [self](OverlayButtons&) {
                   if (auto ad = self.lock()) ad->OpenLink();
                 },
                 {0.18f, 0.49f, 0.40f, 1.0f}, open_, {1, 1, 1, 1});
    }
  }

  Engine& engine_;
  std::string adUnitId_;
  State state_ = State::Idle;
  bool loadRequested_ = false;
  bool destroyed_ = false;
  float readyAt_ = 0.0f;
  HouseCard card_;
  std::string open_, close_;
  Handle<GameObject> overlay_;
  std::vector<std::function<void()>> pending_;
};

HouseAdNetwork::HouseAdNetwork(Engine& engine, HouseAdOptions options)
    : engine_(engine), options_(std::move(options)) {
  // NextCard calls this without a test, so it must not stay empty.
  if (!options_.language) options_.language = [] { return std::string("en"); };
  // The poller outlives this network inside the engine; it only reaches it while it exists.
  auto alive = std::make_shared<HouseAdNetwork*>(this);
  // The owner that remains after the constructor. When the network goes, both lambdas below fail
  // to lock: the poller does nothing and is never due. The pointer inside is `this`, so the
  // network must stay at its address.
  alive_ = alive;
  poller_ = engine_.AddPoller(
      [weak = std::weak_ptr<HouseAdNetwork*>(alive)] {
        if (auto network = weak.lock()) (*network)->Poll();
      },
      [weak = std::weak_ptr<HouseAdNetwork*>(alive)] {
        auto network = weak.lock();
        return network ? (*network)->NextDue() : kNeverDue;
      });
}

HouseAdNetwork::~HouseAdNetwork() = default;

std::shared_ptr<InterstitialAd> HouseAdNetwork::CreateInterstitial(const std::string& adUnitId) {
  auto ad = std::make_shared<Ad>(engine_, adUnitId);
  ads_.push_back(ad);
  return ad;
}

float HouseAdNetwork::NextDue() const {
  float due = kNeverDue;
  for (const auto& weak : ads_)
    if (auto ad = weak.lock()) due = std::min(due, ad->NextDue());
  return due;
}

void HouseAdNetwork::Poll() {
  std::erase_if(ads_, [](const std::weak_ptr<Ad>& ad) { return ad.expired(); });
  // A handler may create another interstitial, which appends to `ads_` and could invalidate a loop
  // over it. The new ad is first stepped in the next Poll.
  const auto ads = ads_;
  for (const auto& weak : ads)
    if (auto ad = weak.lock()) ad->Step(*this);
}

// Tries the language's file and then English: for "de", de.json and then en.json. Only an absent
// file leads on to the next; one that exists but cannot be read fails the request.
HouseCardsRead HouseAdNetwork::NextCard() {
  HouseCardsRead read;
  const std::string language = options_.language();
  for (const std::string& name : {language, std::string("en")}) {
    const auto file = options_.cardsDir / (name + ".json");
    std::error_code ec;
    if (name.empty() || !std::filesystem::is_regular_file(file, ec)) continue;
    read = ReadHouseCards(file);
    if (!read.ok) return read;
    break;
  }
  // Covers both no file found and a file with an empty list, which would otherwise make the
  // remainder below divide by zero.
  if (read.cards.cards.empty())
    return {false, {}, "no house interstitials in " + options_.cardsDir.string()};
  // The turn is shared by all ads of the network: with 3 cards, turns 0, 1, 2, 3 give cards 0, 1,
  // 2, 0.
  HouseCard card = read.cards.cards[turn_++ % read.cards.cards.size()];
  read.cards.cards = {std::move(card)};
  return read;
}

}  // namespace vn::platform
