#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <nlohmann/json.hpp>

#include "SoundServer.h"
#include "app/App.h"
#include "net/LoopbackPeer.h"
#include "notes/NotesTestSupport.h"
#include "notes/NotesXmlReader.h"
#include "platform/ads/AdNetwork.h"
#include "platform/audio/WavFile.h"
#include "platform/engine/InputField.h"
#include "player/CanvasLayout.h"
#include "player/QtMicrophone.h"
#include "player/SceneView.h"
#include "speech/SpeechSettings.h"
#include "speech/SpeechTestSupport.h"

namespace vn::test {
namespace {

constexpr const char* kField =
    "Main/Canvas/Msg/wndSucc/Scroll View/Viewport/Content/TMPInputFieldTxt";

// The desktop microphone narrowed to the sound server's FIFO, so the recorder's first device is
// the one the test speaks into whatever else the server lists.
class FifoMicrophone : public platform::Microphone {
 public:
  FifoMicrophone() : device_(FifoDevice(qt_)) {}
  const std::string& device() const { return device_; }

  std::vector<std::string> devices() const override { return {device_}; }
  std::shared_ptr<platform::AudioClip> Start(const std::string&, bool loop, int lengthSec,
                                             int frequency) override {
    return qt_.Start(device_, loop, lengthSec, frequency);
  }
  int GetPosition(const std::string&) const override { return qt_.GetPosition(device_); }
  bool IsRecording(const std::string&) const override { return qt_.IsRecording(device_); }
  void End(const std::string&) override { qt_.End(device_); }
  bool HasUserAuthorizedPermission() const override { return true; }
  void RequestUserPermission() override {}
  void Poll(float time) override { qt_.Poll(time); }

 private:
  player::QtMicrophone qt_;
  std::string device_;
};

// Speech from espeak-ng as 16 kHz mono 16-bit samples; empty when the tools are missing.
std::vector<qint16> SpokenWords(const std::filesystem::path& dir, const std::string& words) {
  const auto raw = dir / "raw.wav", speech = dir / "speech.wav";
  const std::string command = "espeak-ng -v en-us -s 150 -w '" + raw.string() + "' '" + words +
                              "' && sox -R '" + raw.string() + "' -r 16000 -c 1 -b 16 '" +
                              speech.string() + "'";
  if (std::system(command.c_str()) != 0) return {};
  std::vector<qint16> samples;
  for (float v : platform::ReadWav(speech).samples)
    samples.push_back(static_cast<qint16>(v * 32768.0f));
  return samples;
}

TEST(DictationWindow, ASpokenNoteGoesFromTheMicrophoneThroughTheServiceIntoTheNotesFile) {
  if (!SoundServer::instance || !SoundServer::instance->running())
    GTEST_SKIP() << "needs the pulseaudio sound server";
  TempDir dir;
  const auto speech = SpokenWords(dir.path(), "please call the dentist");
  if (speech.empty()) GTEST_SKIP() << "needs espeak-ng and sox";
  auto microphone = std::make_shared<FifoMicrophone>();
  ASSERT_FALSE(microphone->device().empty()) << "the FIFO source is not listed";

  testing_support::LoopbackPeer peer;
  peer.Script("/v1/speech:recognize",
              {200, R"({"results":[{"alternatives":[{"transcript":"please call the dentist",)"
                    R"("confidence":0.93}]}]})"});
  App app(AppOptions{dir / "data", {}, {"LANGUAGE=2"}});
  app.engine().services().Set(
      std::make_shared<SpeechSettings>(testing_support::TestSettings(peer.base())));
  app.UseMicrophone(microphone);
  // An interstitial over the window would take the clicks meant for the recording window.
  app.engine().services().Set<platform::AdNetwork>(std::make_shared<platform::NoAdNetwork>());
  app.Start("31-05-18");
  player::SceneView view(app.engine(), app.options().assetsDir);
  view.resize(540, 960);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  view.Refresh();

  // Frames at the pace of the clock, as the window's own timer would run them.
  auto frames = [&](int count) {
    for (int i = 0; i < count; ++i) {
      view.Step(1.0f / 60.0f);
      QCoreApplication::processEvents();
      QThread::msleep(16);
    }
  };
  auto click = [&](const std::string& path) {
    platform::GameObject* object = app.engine().FindPath(path);
    ASSERT_NE(object, nullptr) << path;
    const QRectF* rect = view.layout().RectOf(object);
    ASSERT_NE(rect, nullptr) << path << " is not shown";
    QTest::mouseClick(&view, Qt::LeftButton, {}, rect->center().toPoint());
    frames(2);
  };
  auto field = [&] {
    return app.engine().FindPath(kField)->GetComponent<platform::InputField>()->text();
  };

  click("Main/Canvas/CatList/CatView/CatPar/Cat1/0000Category");
  click("Main/Canvas/NotesList/btnAddNote");
  click("Main/Canvas/Msg/wndSucc/btn_again");
  // The capture stream connects to the server in the background; what comes before is not heard.
  frames(30);
  // A microphone hears the words as they are spoken, not all at once.
  bool fed = true;
  std::thread speaker([&] {
    for (size_t at = 0; at < speech.size(); at += 320) {
      const auto end = speech.begin() + static_cast<long>(std::min(at + 320, speech.size()));
      fed =
          Feed(SoundServer::instance->fifo(), {speech.begin() + static_cast<long>(at), end}) && fed;
      QThread::msleep(20);
    }
  });
  frames(static_cast<int>(speech.size() * 60 / 16000) + 30);
  speaker.join();
  ASSERT_TRUE(fed);
  click("Main/Canvas/Msg/wndSucc/btn_send");
  QElapsedTimer clock;
  clock.start();
  while (field().empty() && clock.elapsed() < 10000) frames(1);
  EXPECT_EQ(field(), "please call the dentist\nDetected alternative: ");

  // The service heard the recording: most of what was spoken, not silence.
  const auto requests = peer.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto wav = testing_support::DecodeBase64(
      nlohmann::json::parse(requests[0].body)["audio"]["content"].get<std::string>());
  ASSERT_GT(wav.size(), 44u);
  const size_t heard = (wav.size() - 44) / 2;
  EXPECT_GT(heard, speech.size() * 8 / 10);
  int loud = 0;
  for (size_t i = 44; i + 1 < wav.size(); i += 2)
    loud += std::abs(static_cast<int16_t>(wav[i] | (wav[i + 1] << 8))) > 1000;
  EXPECT_GT(loud, 1000);

  click("Main/Canvas/Msg/wndSucc/btn_create");
  EXPECT_FALSE(app.engine().FindPath("Main/Canvas/Msg/wndSucc")->activeSelf());
  app.WaitForSaves();
  const NotesData saved = ReadNotesXml(Bytes(dir / "data" / "SaveData.xml"));
  const auto& notes = *(*saved._Cat)[0]._Note;
  EXPECT_EQ(notes.back().fulltext, "please call the dentist\nDetected alternative: ");
  EXPECT_EQ(notes.back().shorttext, "please call the dent");
}

}  // namespace
}  // namespace vn::test
