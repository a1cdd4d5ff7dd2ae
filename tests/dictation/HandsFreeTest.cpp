#include <algorithm>
#include <cstdint>
#include <cstring>

#include "DictationSupport.h"
#include "platform/audio/Microphone.h"
#include "platform/engine/Image.h"
#include "platform/engine/RectTransform.h"
#include "speech/runtime.h"

namespace vn::test {
namespace {

constexpr const char* kKnob = "Main/Canvas/Msg/wndSucc/HandsFree/Track/Knob";
// A phrase runs 5 s from the start of speech; its request then needs its reply.
constexpr const char* kPhrase = "wait 6\nsettle 10\n";

bool Listening(Dictation& d) {
  auto* detector = d.engine().FindObjectOfType<runtime>();
  return detector && detector->IsStarted();
}
bool KnobOn(Dictation& d) {
  return d.At(kKnob)->rect().anchorMin().x > 0.5f;
}
// The 16-bit samples of a request's WAV audio.
std::vector<std::int16_t> SamplesOf(const testing_support::RecordedRequest& request) {
  const auto wav = testing_support::DecodeBase64(AudioOf(request));
  std::vector<std::int16_t> samples(wav.size() > 44 ? (wav.size() - 44) / 2 : 0);
  if (!samples.empty()) std::memcpy(samples.data(), wav.data() + 44, samples.size() * 2);
  return samples;
}

// In a right-to-left interface the row is mirrored: the label, which starts at its right edge,
// keeps clear of the switch at the left, and the switch is on towards the left.
TEST(HandsFree, TheRowIsMirroredInARightToLeftInterface) {
  struct Case {
    int language;
    float trackAnchor, labelLeft, labelRight, knobOff, knobOn;
  } cases[] = {
      {2, 1.0f, 32.0f, -190.0f, 0.213f, 0.787f},
      {8, 0.0f, 190.0f, -32.0f, 0.787f, 0.213f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    Dictation d({.prefs = {"LANGUAGE=" + std::to_string(c.language)}});
    d.Run(kOpenWindow);
    const std::string row = "Main/Canvas/Msg/wndSucc/HandsFree";
    EXPECT_EQ(d.At(row + "/Track")->rect().anchorMin().x, c.trackAnchor);
    EXPECT_EQ(d.At(row + "/handsfree_txt")->rect().offsetMin().x, c.labelLeft);
    EXPECT_EQ(d.At(row + "/handsfree_txt")->rect().offsetMax().x, c.labelRight);
    EXPECT_FLOAT_EQ(d.At(kKnob)->rect().anchorMin().x, c.knobOff);
    d.Run("tap HandsFree\n");
    EXPECT_FLOAT_EQ(d.At(kKnob)->rect().anchorMin().x, c.knobOn);
  }
}

TEST(HandsFree, EachPhraseGoesToTheServiceAndItsTranscriptIsAppended) {
  Dictation d;
  d.peer.Script(kRecognize, {200, Reply({{"buy milk"}})});
  d.peer.Script(kRecognize, {200, Reply({{"call mum"}})});
  d.Run(kOpenWindow);
  EXPECT_FALSE(Listening(d)) << "off until switched on";
  EXPECT_FALSE(KnobOn(d));
  EXPECT_EQ(d.Text("Main/Canvas/Msg/wndSucc/HandsFree/handsfree_txt"), "Hands-free");
  Dictation webRtc({.settings = [](SpeechSettings& s) { s.detector = VoiceDetector::WebRtc; }});
  webRtc.Run(kOpenWindow);
  EXPECT_EQ(webRtc.Text("Main/Canvas/Msg/wndSucc/HandsFree/handsfree_txt"), "Hands-free (WebRTC)");

  d.Run("tap HandsFree\n");
  EXPECT_TRUE(Listening(d));
  EXPECT_TRUE(KnobOn(d));
  d.Run("frames 40\n");  // the microphone's second of speech has begun: a phrase runs
  EXPECT_EQ(d.At(kStrip)->GetComponent<platform::Image>()->sprite, "red_line");
  d.Run(kPhrase);
  EXPECT_EQ(d.FieldText(), "buy milk");
  ASSERT_EQ(d.peer.requests().size(), 1u);
  // The phrase is what the microphone heard from the sixth loud sample on.
  const auto heard = SamplesOf(d.peer.requests()[0]);
  const auto spoken = Speech();
  ASSERT_GE(heard.size(), spoken.size());
  for (size_t i : {0, 1000, 15000})
    EXPECT_NEAR(heard[i], spoken[i + 5] * 32767.0f, 2.0f) << "sample " << i;
  EXPECT_EQ(d.At(kStrip)->GetComponent<platform::Image>()->sprite, "green_line");
  EXPECT_FALSE(d.Shown(std::string(kWnd) + "/loading"));

  // Off and on again: the microphone starts over, and the next phrase follows after one space.
  d.Run("tap HandsFree\n");
  EXPECT_FALSE(Listening(d));
  EXPECT_FALSE(KnobOn(d));
  EXPECT_FALSE(d.engine().services().Get<platform::Microphone>()->IsRecording(""));
  d.Run(std::string("tap HandsFree\n") + kPhrase);
  EXPECT_EQ(d.FieldText(), "buy milk call mum");
  EXPECT_EQ(d.peer.requests().size(), 2u);

  d.Run("tap btn_create\n");
  EXPECT_FALSE(Listening(d)) << "closing the window stops listening";
  EXPECT_FALSE(d.engine().services().Get<platform::Microphone>()->IsRecording(""));
  EXPECT_NE(d.FileBytes().find("buy milk"), std::string::npos);
}

// Noise that the detector took for speech comes back without words: hands-free drops it and
// says so in the log, and a phrase with words after it is appended as ever. A take of the
// user's own without words still opens the no-words window.
TEST(HandsFree, APhraseWithoutWordsIsDroppedAndCountedButATakeWithoutWordsIsNot) {
  Dictation d;
  const std::string silence = R"({"totalBilledTime":"5s"})";
  d.peer.Script(kRecognize, {200, silence});
  d.peer.Script(kRecognize, {200, Reply({{"call mum"}})});
  d.peer.Script(kRecognize, {200, silence});
  d.Run(std::string(kOpenWindow) + "tap HandsFree\n");
  d.engine().log().TakeNew();
  d.Run(kPhrase);
  ASSERT_EQ(d.peer.requests().size(), 1u);
  EXPECT_FALSE(d.Shown(kError)) << "no no-words window for a phrase";
  const auto lines = d.engine().log().TakeNew();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "voice: a hands-free phrase without words dropped (1 so far)"),
            lines.end());
  EXPECT_EQ(d.FieldText(), "");

  d.Run(std::string("tap HandsFree\ntap HandsFree\n") + kPhrase);  // the microphone starts over
  ASSERT_EQ(d.peer.requests().size(), 2u);
  EXPECT_EQ(d.FieldText(), "call mum");

  d.Run(std::string("tap HandsFree\n") + kTake);
  ASSERT_EQ(d.peer.requests().size(), 3u);
  EXPECT_TRUE(d.Shown(kError)) << "a take without words says so";
}

TEST(HandsFree, ClosingTheWindowOrBackSwitchesItOff) {
  for (const char* close : {"tap btn_close_wnd\n", "key escape\n"}) {
    Dictation d;
    d.Run(std::string(kOpenWindow) + "tap HandsFree\nframes 5\n");
    ASSERT_TRUE(Listening(d)) << close;
    d.Run(close);
    EXPECT_FALSE(Listening(d)) << close;
    // A phrase cut short is dropped: nothing reaches the service.
    d.Run("wait 6\n");
    EXPECT_TRUE(d.peer.requests().empty()) << close;
    EXPECT_FALSE(KnobOn(d)) << close;
  }
}

TEST(HandsFree, WithoutAMicrophoneItStaysOffAndSaysWhy) {
  Dictation d({.microphone = false});
  d.Run(std::string(kOpenWindow) + "tap HandsFree\n");
  EXPECT_FALSE(Listening(d));
  EXPECT_FALSE(KnobOn(d));
  EXPECT_TRUE(d.Shown(kError));
  EXPECT_EQ(d.Text(kErrorTitle), "The microphone is not defined.");
}

// While hands-free listens, a take with start and stop still records and is sent on its own;
// both capture at the client's configured rate, which their requests name.
TEST(HandsFree, ATakeWhileListeningSharesTheMicrophone) {
  for (int rate : {16000, 8000}) {
    Dictation d({.config = [rate](Config& c) { c.sampleRate = rate; }});
    d.peer.Script(kRecognize, {200, Reply({{"buy milk"}})});
    d.peer.Script(kRecognize, {200, Reply({{"call mum"}})});
    d.Run(std::string(kOpenWindow) + "tap HandsFree\nframes 10\n" + kTake);
    ASSERT_EQ(d.peer.requests().size(), 1u) << rate;
    // The take holds its own fraction of a second, not the detector's phrase.
    const size_t take = SamplesOf(d.peer.requests()[0]).size();
    EXPECT_GT(take, static_cast<size_t>(rate / 8)) << rate;
    EXPECT_LT(take, static_cast<size_t>(rate / 3)) << rate;
    EXPECT_TRUE(Listening(d)) << rate;
    EXPECT_TRUE(d.engine().services().Get<platform::Microphone>()->IsRecording("")) << rate;
    d.Run(kPhrase);
    ASSERT_EQ(d.peer.requests().size(), 2u) << rate;
    for (const auto& request : d.peer.requests()) {
      EXPECT_EQ(nlohmann::json::parse(request.body)["config"]["sampleRateHertz"], rate);
      const auto wav = testing_support::DecodeBase64(AudioOf(request));
      ASSERT_GT(wav.size(), 28u);
      EXPECT_EQ(wav[24] | (wav[25] << 8) | (wav[26] << 16), rate) << "the WAV header's rate";
    }
    EXPECT_GE(SamplesOf(d.peer.requests()[1]).size(), static_cast<size_t>(rate)) << rate;
    EXPECT_EQ(d.FieldText(), "buy milk call mum") << rate;
  }
}

}  // namespace
}  // namespace vn::test
