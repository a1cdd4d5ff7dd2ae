#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "AppWindowSupport.h"
#include "app/App.h"
#include "net/LoopbackPeer.h"
#include "notes/NotesTestSupport.h"
#include "platform/ads/AdNetwork.h"
#include "platform/audio/FileMicrophone.h"
#include "platform/engine/Text.h"
#include "player/CanvasLayout.h"
#include "player/ScenePainter.h"
#include "player/SceneView.h"
#include "speech/SpeechSettings.h"
#include "speech/SpeechTestSupport.h"

namespace vn::test {
namespace {

constexpr const char* kErrorText = "Main/Canvas/Msg/wndError/Loading/wndText";
constexpr const char* kTake = "tap btn_again\nframes 10\ntap btn_send\nsettle 10\n";

// The recording window of the real app in the real window, its service a loopback peer.
class RecordingWindow {
 public:
  RecordingWindow() : app_(AppOptions{dir_.path(), {}, {"LANGUAGE=2"}}) {
    app_.engine().services().Set(
        std::make_shared<SpeechSettings>(testing_support::TestSettings(peer.base())));
    app_.UseMicrophone(std::make_shared<platform::FileMicrophone>(
        "voice", std::vector<float>(16000, 0.25f), 16000));
    // An interstitial over the window would take the wheel meant for the window below it.
    app_.engine().services().Set<platform::AdNetwork>(std::make_shared<platform::NoAdNetwork>());
    app_.Start("31-05-18");
    view = ShowAppWindow(app_);
    view->Refresh();
  }

  void Run(const std::string& script) {
    std::ostringstream out, err;
    auto runner = app_.MakeRunner(out);
    runner->SetFrameHook([this] { view->Refresh(); });
    std::istringstream in(script);
    EXPECT_EQ(runner->Run(in, err), 0) << err.str();
    view->Refresh();
    QCoreApplication::processEvents();
  }
  platform::GameObject* At(const std::string& path) {
    platform::GameObject* object = app_.engine().FindPath(path);
    EXPECT_NE(object, nullptr) << path;
    return object;
  }
  // The native field that shows the note text.
  QPlainTextEdit* NoteField() {
    for (auto* edit : view->findChildren<QPlainTextEdit*>())
      if (edit->isVisible()) return edit;
    return nullptr;
  }
  void Wheel(QPointF at, int notches) {
    QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.get(), &event);
  }

  testing_support::LoopbackPeer peer;
  std::unique_ptr<player::SceneView> view;

 private:
  TempDir dir_;
  App app_;
};

std::string Words(int count, const std::string& word) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? " " : "") + word + std::to_string(i);
  return text;
}

// A long take's newest words are in view after every append, not the text's start.
TEST(DictationTexts, TheNoteTextShowsItsNewestWordsAfterEveryTake) {
  RecordingWindow w;
  w.peer.Script("/v1/speech:recognize", {200, R"({"results":[{"alternatives":[{"transcript":")" +
                                                  Words(120, "milk") + R"("}]}]})"});
  w.Run("tap 0000Category\ntap btnAddNote\n");
  for (int take = 0; take < 2; ++take) {
    SCOPED_TRACE(take);
    w.Run(kTake);
    QPlainTextEdit* field = w.NoteField();
    ASSERT_NE(field, nullptr);
    QScrollBar* bar = field->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0) << "the text is longer than the field";
    EXPECT_EQ(bar->value(), bar->maximum()) << "the newest words are in view";
    EXPECT_EQ(field->textCursor().position(), field->document()->characterCount() - 1)
        << "the cursor waits at the end";
  }
}

// Successive failures are all kept; the window opens on the newest, and the wheel scrolls
// back to the older ones and down again, never past either end.
TEST(DictationTexts, TheErrorTextOpensOnItsNewestMessageAndScrollsWithTheWheel) {
  RecordingWindow w;
  w.peer.Script("/v1/speech:recognize",
                {400, R"({"error":{"code":400,"message":")" + Words(12, "problem") + R"("}})"});
  w.Run("tap 0000Category\ntap btnAddNote\n");
  for (int i = 0; i < 6; ++i) w.Run(std::string(kTake) + "tap btn_close\n");
  w.Run(kTake);
  platform::GameObject* message = w.At(kErrorText);
  auto& text = *message->GetComponent<platform::Text>();
  const QRectF* rect = w.view->layout().RectOf(message);
  ASSERT_NE(rect, nullptr);
  const float overflow = player::LabelOverflow(text, *rect, w.view->layout().scale());
  ASSERT_GT(overflow, 0.0f) << "seven failures are longer than the window";
  const QImage newest = w.view->grab().toImage();

  w.Wheel(rect->center(), 1);  // up, towards the older messages
  EXPECT_NEAR(text.scrollOffset, overflow - 180.0f, 1.0f);
  EXPECT_NE(w.view->grab().toImage(), newest);
  w.Wheel(rect->center(), 100);
  EXPECT_EQ(text.scrollOffset, 0.0f);
  w.Wheel(rect->center(), -100);
  EXPECT_NEAR(text.scrollOffset, overflow, 0.5f);
  EXPECT_EQ(w.view->grab().toImage(), newest);
}

// Each line break of a scrollable label starts a line of its own, as in any other label.
TEST(DictationTexts, AScrollableLabelKeepsItsLineBreaks) {
  platform::Text text;
  text.scrollable = true;
  text.fontSize = 40;
  const QRectF rect(0, 0, 800, 10);
  text.text = "one two three";
  const float oneLine = player::LabelOverflow(text, rect, 1.0f);
  text.text = "one\ntwo\nthree";
  const float threeLines = player::LabelOverflow(text, rect, 1.0f);
  EXPECT_GT(threeLines, oneLine * 2.5f);
  text.text = "\none\n";  // the empty lines before and after count too
  EXPECT_NEAR(player::LabelOverflow(text, rect, 1.0f), threeLines, 1.0f);
}

}  // namespace
}  // namespace vn::test
