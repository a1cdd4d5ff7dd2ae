#include "player/Window.h"

#include <fstream>
#include <iostream>
#include <memory>

#include <spdlog/spdlog.h>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFont>
#include <QFontDatabase>
#include <QImageWriter>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>

#include "platform/android/DesktopActivity.h"
#include "platform/audio/Microphone.h"
#include "platform/audio/NoMicrophone.h"
#include "platform/engine/Engine.h"
#include "player/QtAudioOutput.h"
#include "player/QtFolderPicker.h"
#include "player/QtMicrophone.h"
#include "player/SceneView.h"
#include "player/ShareSheet.h"

namespace vn::player {

namespace {

// Addresses go to the desktop's handler for them (the browser, the mail program).
class DesktopUrlOpener : public platform::UrlOpener {
 public:
  void Open(const std::string& url) override {
    if (!QDesktopServices::openUrl(QUrl(QString::fromStdString(url))))
      spdlog::warn("cannot open {}", url);
  }
};

// The engine's Qt-backed services, taken away again before the QApplication can go.
class WindowServices {
 public:
  WindowServices(platform::Engine& engine, const WindowOptions& options)
      : engine_(engine), useMicrophone_(options.useMicrophone) {
    engine_.services().Set<platform::AudioOutput>(
        std::make_shared<QtAudioOutput>(options.assetsDir / "sounds"));
    engine_.services().Set<platform::UrlOpener>(std::make_shared<DesktopUrlOpener>());
    if (!options.qtMicrophone) return;
    microphone_ = std::make_shared<QtMicrophone>();
    if (useMicrophone_)
      useMicrophone_(microphone_);
    else
      microphonePoller_ = platform::InstallMicrophone(engine_, microphone_);
  }
  ~WindowServices() {
    engine_.services().Set<platform::AudioOutput>(std::shared_ptr<platform::AudioOutput>());
    engine_.services().Set<platform::UrlOpener>(
        std::make_shared<platform::LoggingUrlOpener>(engine_));
    if (!microphone_) return;
    auto none = std::make_shared<platform::NoMicrophone>();
    if (useMicrophone_) {
      useMicrophone_(none);
    } else {
      engine_.RemovePoller(microphonePoller_);
      engine_.services().Set<platform::Microphone>(none);
    }
    // Whoever still holds it, its Qt Multimedia objects go now, before the QApplication can.
    microphone_->Close();
  }
  WindowServices(const WindowServices&) = delete;
  WindowServices& operator=(const WindowServices&) = delete;

 private:
  platform::Engine& engine_;
  std::function<void(std::shared_ptr<platform::Microphone>)> useMicrophone_;
  int microphonePoller_ = 0;
  std::shared_ptr<QtMicrophone> microphone_;  // null when the window lends none
};

// Lends the window's share sheet to the app while the window is open.
class LentShareSheet {
 public:
  LentShareSheet(QWidget& window, const WindowOptions& options, platform::Engine& engine)
      : use_(options.useShareSink) {
    if (use_)
      use_(std::make_shared<ShareSheet>(
          &window, ShareSheet::ChooseFile{}, ShareSheet::OpenUrl{}, [&engine] {
            const auto source = engine.services().Get<platform::ShareLabelSource>();
            return source ? source->Labels() : platform::ShareLabels{};
          }));
  }
  ~LentShareSheet() {
    if (use_) use_(nullptr);
  }
  LentShareSheet(const LentShareSheet&) = delete;
  LentShareSheet& operator=(const LentShareSheet&) = delete;

 private:
  std::function<void(std::shared_ptr<platform::ShareSink>)> use_;
};

ClosingAnswer AskInADialog(QWidget& window, const ClosingQuestion& question) {
  QMessageBox box(QMessageBox::Warning, window.windowTitle(), QString::fromStdString(question.text),
                  QMessageBox::NoButton, &window);
  QPushButton* stay = box.addButton(QString::fromStdString(question.stay), QMessageBox::RejectRole);
  QPushButton* elsewhere =
      box.addButton(QString::fromStdString(question.saveElsewhere), QMessageBox::AcceptRole);
  box.addButton(QString::fromStdString(question.quit), QMessageBox::DestructiveRole);
  box.setDefaultButton(stay);
  box.setEscapeButton(stay);
  box.exec();
  if (box.clickedButton() == stay || !box.clickedButton()) return {ClosingAnswer::Stay, {}};
  if (box.clickedButton() != elsewhere) return {ClosingAnswer::Quit, {}};
  const QString file = QFileDialog::getSaveFileName(
      &window, QString::fromStdString(question.saveElsewhere), QString(), "XML (*.xml)");
  // Cancelling the file chooser is staying: nothing was decided about the changes.
  if (file.isEmpty()) return {ClosingAnswer::Stay, {}};
  return {ClosingAnswer::SaveElsewhere, std::filesystem::path(file.toStdString())};
}

// Closing goes ahead when it loses nothing, when the user says to quit, or once the changes are
// in the file the user chose; a copy that fails is said and asked about again.
std::function<bool()> CloseGuard(QWidget& window, const WindowOptions& options) {
  if (!options.closingQuestion) return {};
  return [&window, options] {
    std::optional<ClosingQuestion> question = options.closingQuestion();
    if (!question) return true;
    const std::string asked = question->text;
    for (;;) {
      const ClosingAnswer answer = options.answerClosing ? options.answerClosing(*question)
                                                         : AskInADialog(window, *question);
      if (answer.choice == ClosingAnswer::Quit) {
        spdlog::warn("closed with the notes not saved");
        return true;
      }
      if (answer.choice == ClosingAnswer::Stay) return false;
      const std::string failure = options.saveCopyTo ? options.saveCopyTo(answer.file)
                                                     : std::string("no way to save a copy");
      if (failure.empty()) return true;
      spdlog::error("cannot save the notes as {}: {}", answer.file.string(), failure);
      question->text = asked + "\n\n" + answer.file.string() + ": " + failure;
    }
  };
}

void UseSceneFont() {
  // Noto covers every script of the string table; Qt falls back within the family's siblings.
  if (QFontDatabase::hasFamily("Noto Sans")) {
    QFont font("Noto Sans");
    QApplication::setFont(font);
  }
}

int RunScript(const std::filesystem::path& path, SceneView& view, const ScriptRun& run) {
  std::ifstream file;
  std::istream* in = &std::cin;
  if (path != "-") {
    file.open(path);
    if (!file) {
      std::cerr << "voicenotes: cannot open script " << path.string() << '\n';
      return 2;
    }
    in = &file;
  }
  const FrameHook afterEachFrame = [&view] {
    view.Refresh();
    // Paints the frame; the clock is stopped, so no frame of the window's own runs in between.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  const int code = run(*in, afterEachFrame);
  view.Refresh();
  return code;
}

// The image format a screenshot's extension names ("png", "jpg", "bmp", ...), or empty when Qt
// cannot write that format.
QByteArray ScreenshotFormat(const std::filesystem::path& path) {
  const QByteArray format =
      QString::fromStdString(path.extension().string()).mid(1).toLower().toLatin1();
  return !format.isEmpty() && QImageWriter::supportedImageFormats().contains(format) ? format
                                                                                     : QByteArray();
}

bool SaveScreenshot(SceneView& view, const std::filesystem::path& path) {
  view.Refresh();
  if (view.grab().save(QString::fromStdString(path.string()), ScreenshotFormat(path).constData()))
    return true;
  std::cerr << "voicenotes: cannot save the screenshot " << path.string() << '\n';
  return false;
}

}  // namespace

int RunWindow(int& argc, char** argv, platform::Engine& engine, const WindowOptions& options,
              const ScriptRun& runScript) {
  std::unique_ptr<QApplication> ownApp;
  if (!QApplication::instance()) ownApp = std::make_unique<QApplication>(argc, argv);
  // Refused before anything runs, so a script's work is not done for a picture that cannot be.
  if (options.screenshot && ScreenshotFormat(*options.screenshot).isEmpty()) {
    std::cerr << "voicenotes: cannot save the screenshot " << options.screenshot->string()
              << ": unknown image format (use .png, .jpg, .bmp, ...)\n";
    return 2;
  }
  QApplication::setApplicationName("voicenotes");
  // Lets the desktop match the window to its launcher entry and icon.
  QGuiApplication::setDesktopFileName("io.github.voicenotes.VoiceNotes");
  UseSceneFont();

  WindowServices services(engine, options);
  if (options.servicesReady) options.servicesReady();
  SceneView view(engine, options.assetsDir);
  view.setWindowTitle("voicenotes");
  view.resize(options.width, options.height);
  view.SetCloseGuard(CloseGuard(view, options));
  view.show();
  LentShareSheet shareSheet(view, options, engine);
  LentFolderPicker folderPicker(engine, options.folderPicker
                                            ? options.folderPicker
                                            : std::make_shared<QtFolderPicker>(&view));

  if (!options.script && !options.screenshot) {
    view.StartClock();
    return QApplication::exec();
  }
  QCoreApplication::processEvents();
  int code = 0;
  if (options.script) code = RunScript(*options.script, view, runScript);
  // A picture that cannot be written is a failed run, not a usage error.
  if (options.screenshot && !SaveScreenshot(view, *options.screenshot) && code == 0) code = 1;
  return code;
}

}  // namespace vn::player
