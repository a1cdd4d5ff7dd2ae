#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/App.h"
#include "notes/NotesTestSupport.h"
#include "platform/audio/FileMicrophone.h"
#include "platform/engine/InputField.h"
#include "player/CanvasLayout.h"
#include "player/SceneView.h"
#include "player/ShareSheet.h"
#include "screen/UI.h"

namespace vn::test {
namespace {

constexpr const char* kFirstCategory = "Main/Canvas/CatList/CatView/CatPar/Cat1/0000Category";
constexpr const char* kFirstNote = "Main/Canvas/NotesList/NoteView/NotePar/Note1/0000Category";
constexpr const char* kShareNote = "Main/Canvas/Note/NoteList/Note1/btnShareNote";
constexpr const char* kExit = "Main/Canvas/wndExit";
constexpr const char* kQuit = "Main/Canvas/wndExit/EditPan/btnSave";

// The notes screen of the real app in the real window, with the window's share sheet.
class ShareWindow {
 public:
  ShareWindow() : app_(AppOptions{dir_.path(), {}, {"LANGUAGE=2"}}) {
    app_.UseMicrophone(
        std::make_shared<platform::FileMicrophone>("quiet", std::vector<float>{}, 16000));
    app_.Start("31-05-18");
    view = std::make_unique<player::SceneView>(app_.engine(), app_.options().assetsDir);
    view->resize(540, 960);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->Refresh();
    sheet = std::make_shared<player::ShareSheet>(
        view.get(),
        [this](QWidget*, const QString& suggested) {
          suggestedName = suggested;
          return QString::fromStdString((dir_ / "shared.txt").string());
        },
        [this](const QUrl& url) {
          mailed = url;
          return true;
        });
    app_.UseShareSink(sheet);
  }
  ~ShareWindow() { app_.UseShareSink(nullptr); }

  platform::Engine& engine() { return app_.engine(); }
  UI& ui() { return *engine().FindObjectOfType<UI>(); }
  void Click(const std::string& path) {
    const QRectF* rect = view->layout().RectOf(engine().FindPath(path));
    ASSERT_NE(rect, nullptr) << path << " is not shown";
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, rect->center().toPoint());
    Frames(2);
  }
  void Back() {
    QTest::keyClick(view.get(), Qt::Key_Escape);
    Frames(20);  // past the 0.3 s before the next press counts
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) view->Step(1.0f / 60.0f);
  }
  std::string NoteText() { return ui().ndata._Cat->at(0)._Note->at(0).fulltext.value_or(""); }
  QPushButton* SheetButton(const char* name) {
    EXPECT_NE(sheet->sheet(), nullptr);
    return sheet->sheet() ? sheet->sheet()->findChild<QPushButton*>(name) : nullptr;
  }
  std::filesystem::path Saved() const { return dir_ / "shared.txt"; }

  std::unique_ptr<player::SceneView> view;
  std::shared_ptr<player::ShareSheet> sheet;
  QString suggestedName;
  QUrl mailed;

 private:
  TempDir dir_;
  App app_;
};

TEST(WindowBack, EscapeWalksBackFromANoteToTheExitWindow) {
  ShareWindow w;
  w.Click(kFirstCategory);
  w.Click(kFirstNote);
  ASSERT_EQ(w.ui().state, State::note);
  w.Back();
  EXPECT_EQ(w.ui().state, State::notes);
  w.Back();
  EXPECT_EQ(w.ui().state, State::categories);
  EXPECT_FALSE(w.engine().FindPath(kExit)->activeSelf());
  w.Back();
  EXPECT_TRUE(w.engine().FindPath(kExit)->activeSelf());
}

TEST(WindowShareSheet, CopiesSavesAndMailsTheSharedNote) {
  ShareWindow w;
  w.Click(kFirstCategory);
  w.Click(kFirstNote);
  const std::string text = w.NoteText();
  ASSERT_GE(text.size(), 2u);

  QGuiApplication::clipboard()->clear();
  w.Click(kShareNote);
  ASSERT_NE(w.sheet->sheet(), nullptr);
  EXPECT_TRUE(w.sheet->sheet()->isVisible());
  QTest::mouseClick(w.SheetButton("shareCopy"), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), text);
  EXPECT_TRUE(!w.sheet->sheet() || !w.sheet->sheet()->isVisible()) << "closes after copying";

  w.Click(kShareNote);
  QTest::mouseClick(w.SheetButton("shareSave"), Qt::LeftButton);
  EXPECT_EQ(Bytes(w.Saved()), text);
  EXPECT_TRUE(w.suggestedName.endsWith(".txt")) << w.suggestedName.toStdString();

  w.Click(kShareNote);
  QTest::mouseClick(w.SheetButton("shareMail"), Qt::LeftButton);
  EXPECT_EQ(w.mailed.scheme(), "mailto");
  const std::string title = w.ui().ndata._Cat->at(0)._Note->at(0).shorttext.value_or("");
  EXPECT_EQ(QUrl::fromPercentEncoding(w.mailed.query(QUrl::FullyEncoded).toUtf8())
                .toStdString()
                .rfind("subject=" + title + "&body=", 0),
            0u);
  EXPECT_NE(w.mailed.toEncoded().toStdString().find("%0D%0A"), std::string::npos)
      << "the poem's line breaks";
}

TEST(WindowShareSheet, SuggestsAFileNameThatIsNoPath) {
  struct Case {
    const char* subject;
    const char* name;
  } cases[] = {
      {"Buy milk", "Buy milk.txt"},
      {"../../etc/passwd", "etc passwd.txt"},
      {"", "note.txt"},
      {"a\tb\nc", "a b c.txt"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(player::ShareSheet::SuggestedFileName(QString::fromUtf8(c.subject)).toStdString(),
              c.name)
        << c.subject;
}

TEST(WindowExit, QuittingThroughTheExitWindowEndsTheEventLoopWithZero) {
  ShareWindow w;
  w.view->StartClock();
  QTimer::singleShot(50, w.view.get(), [&] { QTest::keyClick(w.view.get(), Qt::Key_Escape); });
  QTimer::singleShot(400, w.view.get(), [&] {
    const QRectF* rect = w.view->layout().RectOf(w.engine().FindPath(kQuit));
    if (rect) QTest::mouseClick(w.view.get(), Qt::LeftButton, {}, rect->center().toPoint());
  });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(10000);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(w.engine().quitting());
  EXPECT_FALSE(w.view->isVisible());
}

}  // namespace
}  // namespace vn::test
