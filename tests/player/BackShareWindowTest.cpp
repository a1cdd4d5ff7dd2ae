/*
 * Drives the real app in a visible window with simulated clicks and Escape presses, to check going
 * back, sharing a note and quitting. ShareWindow starts the app in a temporary folder and gives
 * its share sheet callbacks that record the suggested path and the mail URL, so no dialog or mail
 * program is needed. Its tests advance time by hand through Frames, except the last, which runs
 * the Qt event loop. Rules for plain text, file names and the start folder are checked through
 * ShareSheet's static functions, without a window. ScratchHome has to exist before anything looks
 * up the user's folders.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "AppWindowSupport.h"
#include "app/App.h"
#include "notes/NotesTestSupport.h"
#include "platform/android/ShareLabels.h"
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
// Called btnSave in the scene, yet in the exit window this is the button that ends the program.
constexpr const char* kQuit = "Main/Canvas/wndExit/EditPan/btnSave";

// The notes screen of the real app in the real window, with the window's share sheet.
class ShareWindow {
 public:
  // The number goes to the app as its LANGUAGE setting; 2 gives English, as the language table
  // further down shows.
  explicit ShareWindow(int language = 2)
      : app_(AppOptions{dir_.path(), {}, {"LANGUAGE=" + std::to_string(language)}}) {
    app_.UseMicrophone(QuietMicrophone());
    app_.Start("31-05-18");
    view = ShowAppWindow(app_);
    view->Refresh();
    // The path returned by the first callback is where the sheet writes the note, so the text
    // always lands in the scratch folder, whatever name was suggested.
    sheet = std::make_shared<player::ShareSheet>(
        view.get(),
        [this](QWidget*, const QString& suggested) {
          suggestedPath = suggested;
          return QString::fromStdString((dir_ / "shared.txt").string());
        },
        [this](const QUrl& url) {
          mailed = url;
          return true;
        },
        // as the window lends it: the app's texts in the interface language
        [this] { return engine().services().Get<platform::ShareLabelSource>()->Labels(); });
    app_.UseShareSink(sheet);
  }
  // The sheet's callbacks capture this object, so the app has to let go of the sheet before the
  // members are destroyed.
  ~ShareWindow() { app_.UseShareSink(nullptr); }

  platform::Engine& engine() { return app_.engine(); }
  UI& ui() { return *engine().FindObjectOfType<UI>(); }
  // A failed ASSERT leaves only this helper, not the calling test, which goes on with its next
  // step.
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
    // Each step adds a sixtieth of a second of scene time without waiting for it, so Back's 20
    // frames make about 0.33 s.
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
  QString suggestedPath;
  QUrl mailed;

 private:
  // Declared before app_, which is built from its path, so the folder is there first and outlives
  // the app.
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
  // Two presses only reach the categories; the exit window takes a third press of its own.
  EXPECT_FALSE(w.engine().FindPath(kExit)->activeSelf());
  w.Back();
  EXPECT_TRUE(w.engine().FindPath(kExit)->activeSelf());
}

// The user's folders of a scratch home, for the test's lifetime.
class ScratchHome {
 public:
  // The old values are read in the initializer list, before the body overwrites them.
  ScratchHome() : home_(qgetenv("HOME")), config_(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("HOME", QByteArray::fromStdString(dir_.path().string()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((dir_ / ".config").string()));
  }
  ~ScratchHome() {
    qputenv("HOME", home_);
    qputenv("XDG_CONFIG_HOME", config_);
  }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  QByteArray home_, config_;
};

TEST(WindowShareSheet, CopiesSavesAndMailsTheSharedNote) {
  // Declared before the window, so the old environment comes back only after the app and its sheet
  // are gone.
  ScratchHome home;
  std::filesystem::create_directory(home.dir() / "Documents");
  ShareWindow w;
  w.Click(kFirstCategory);
  w.Click(kFirstNote);
  const std::string text = w.NoteText();
  const std::string title = w.ui().ndata._Cat->at(0)._Note->at(0).shorttext.value_or("");
  // The expected strings below hold only for a note with a title and with text that does not
  // already end in a line break, since exactly one is added.
  ASSERT_GE(text.size(), 2u);
  ASSERT_FALSE(title.empty());
  ASSERT_NE(text.back(), '\n');

  // Text left over from earlier could otherwise make the copy check pass.
  QGuiApplication::clipboard()->clear();
  w.Click(kShareNote);
  ASSERT_NE(w.sheet->sheet(), nullptr);
  EXPECT_TRUE(w.sheet->sheet()->isVisible());
  QTest::mouseClick(w.SheetButton("shareCopy"), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), title + "\n\n" + text + "\n");
  // Both a deleted sheet and a hidden one count as closed.
  EXPECT_TRUE(!w.sheet->sheet() || !w.sheet->sheet()->isVisible()) << "closes after copying";

  w.Click(kShareNote);
  QTest::mouseClick(w.SheetButton("shareSave"), Qt::LeftButton);
  EXPECT_EQ(Bytes(w.Saved()), title + "\n\n" + text + "\n");
  // The dialog starts in the documents folder, never in the working directory.
  EXPECT_EQ(QFileInfo(w.suggestedPath).absolutePath().toStdString(),
            (home.dir() / "Documents").string());
  EXPECT_EQ(QFileInfo(w.suggestedPath).fileName().toStdString(), title + ".txt");

  w.Click(kShareNote);
  QTest::mouseClick(w.SheetButton("shareMail"), Qt::LeftButton);
  EXPECT_EQ(w.mailed.scheme(), "mailto");
  // Searching backwards from position 0 can match only at the very start, so the result is 0
  // exactly when the query begins with the subject and then the body.
  EXPECT_EQ(QUrl::fromPercentEncoding(w.mailed.query(QUrl::FullyEncoded).toUtf8())
                .toStdString()
                .rfind("subject=" + title + "&body=", 0),
            0u);
  // Mail bodies need CR LF line breaks, so the check looks for them in their encoded form.
  EXPECT_NE(w.mailed.toEncoded().toStdString().find("%0D%0A"), std::string::npos)
      << "the poem's line breaks";
}

TEST(WindowShareSheet, SavingStartsAtHomeWithoutADocumentsFolder) {
  ScratchHome home;
  // The folder is looked up on every call: the same process gets the home folder first and
  // Documents as soon as that exists.
  EXPECT_EQ(player::ShareSheet::StartFolder().toStdString(), home.dir().path().string());
  std::filesystem::create_directory(home.dir() / "Documents");
  EXPECT_EQ(player::ShareSheet::StartFolder().toStdString(), (home.dir() / "Documents").string());
}

// A title the text starts with was made from the text (a dictation without a title): the file
// does not say it twice.
TEST(WindowShareSheet, TheNoteAsPlainTextIsTitleBlankLineTextAndOneLineBreak) {
  // Line breaks at the end are cut and a single one is added, so "line one\n\n" ends as "line
  // one\n". A "\r\n" inside the text stays, while the one at the end becomes "\n". An empty
  // subject brings no blank line with it.
  struct Case {
    const char* subject;
    const char* text;
    const char* plain;
  } cases[] = {
      {"Shopping", "milk\nbread", "Shopping\n\nmilk\nbread\n"},
      {"", "milk", "milk\n"},
      {"buy milk and bread", "buy milk and bread today", "buy milk and bread today\n"},
      {"Poem", "line one\n\n", "Poem\n\nline one\n"},
      {"Windows", "one\r\ntwo\r\n", "Windows\n\none\r\ntwo\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(player::ShareSheet::PlainText({c.subject, c.text}), c.plain) << c.text;
}

TEST(WindowShareSheet, SpeaksTheInterfaceLanguageAndMirrorsForArabic) {
  struct Case {
    int language;
    const char* copy;
    const char* save;
    const char* mail;
    const char* close;
    Qt::LayoutDirection direction;
  } cases[] = {
      {2, "Copy", "Save as text…", "E-mail", "Close", Qt::LeftToRight},
      {3, "Kopieren", "Als Text speichern…", "E-Mail", "Schließen", Qt::LeftToRight},
      {8, "نسخ", "حفظ كنص…", "البريد الإلكتروني", "إغلاق", Qt::RightToLeft},
      {22, "Copy", "Save as text…", "E-mail", "Close", Qt::LeftToRight},  // Hebrew: in English
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    // The language is fixed when the app starts, so each row gets a window and an app of its own.
    ShareWindow w(c.language);
    w.Click(kFirstCategory);
    w.Click(kFirstNote);
    w.Click(kShareNote);
    ASSERT_NE(w.sheet->sheet(), nullptr);
    EXPECT_EQ(w.SheetButton("shareCopy")->text().toStdString(), c.copy);
    EXPECT_EQ(w.SheetButton("shareSave")->text().toStdString(), c.save);
    EXPECT_EQ(w.SheetButton("shareMail")->text().toStdString(), c.mail);
    EXPECT_EQ(w.SheetButton("shareClose")->text().toStdString(), c.close);
    EXPECT_EQ(w.sheet->sheet()->layoutDirection(), c.direction);
  }
}

TEST(WindowShareSheet, SuggestsAFileNameThatIsNoPath) {
  // Slashes, tabs and line breaks inside the subject turn into spaces and the leading "../../"
  // disappears, so "../../etc/passwd" becomes "etc passwd.txt". An empty subject falls back to
  // "note".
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
  // No Frames calls here: the window's own clock has to run the frames while exec() blocks.
  w.view->StartClock();
  QTimer::singleShot(50, w.view.get(), [&] { QTest::keyClick(w.view.get(), Qt::Key_Escape); });
  // Comes 350 ms after Escape, time for the exit window to open and be laid out. The button's
  // place is looked up only now because a hidden object has no rectangle.
  QTimer::singleShot(400, w.view.get(), [&] {
    const QRectF* rect = w.view->layout().RectOf(w.engine().FindPath(kQuit));
    if (rect) QTest::mouseClick(w.view.get(), Qt::LeftButton, {}, rect->center().toPoint());
  });
  QTimer guard;
  guard.setSingleShot(true);
  // If the click never lands, the loop ends after 10 s with 99, so the test fails on the exit code
  // instead of hanging.
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(10000);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(w.engine().quitting());
  EXPECT_FALSE(w.view->isVisible());
}

}  // namespace
}  // namespace vn::test
