#include "player/ShareSheet.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "platform/android/Mailto.h"

namespace vn::player {

namespace {

QString FromUtf8(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

ShareSheet::ShareSheet(QWidget* parent, ChooseFile chooseFile, OpenUrl openUrl)
    : parent_(parent), chooseFile_(std::move(chooseFile)), openUrl_(std::move(openUrl)) {
  if (!chooseFile_)
    chooseFile_ = [](QWidget* owner, const QString& suggested) {
      const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
      return QFileDialog::getSaveFileName(owner, "Save the note", QDir(folder).filePath(suggested),
                                          "Text files (*.txt)");
    };
  if (!openUrl_) openUrl_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

ShareSheet::~ShareSheet() {
  delete sheet_.data();
}

QString ShareSheet::SuggestedFileName(const QString& subject) {
  QString name;
  for (const QChar c : subject) {
    if (c == '/' || c == '\\' || c.category() == QChar::Other_Control) {
      name += ' ';
    } else {
      name += c;
    }
  }
  name = name.simplified();
  // Never leave half of a surrogate pair at the cut.
  if (name.size() > 60) name.truncate(name.at(59).isHighSurrogate() ? 59 : 60);
  // No hidden file and nothing that reads as a folder above.
  while (name.startsWith('.') || name.startsWith(' ')) name.remove(0, 1);
  name = name.trimmed();
  if (name.isEmpty()) name = "note";
  return name + ".txt";
}

void ShareSheet::Share(const platform::SharedText& shared) {
  shared_ = shared;
  delete sheet_.data();

  auto* sheet = new QDialog(parent_);
  sheet->setObjectName("shareSheet");
  sheet->setWindowTitle("Share");
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(sheet);
  auto* subject = new QLabel(FromUtf8(shared.subject), sheet);
  subject->setObjectName("shareSubject");
  subject->setTextFormat(Qt::PlainText);
  QFont bold = subject->font();
  bold.setBold(true);
  subject->setFont(bold);
  layout->addWidget(subject);
  auto* text = new QLabel(FromUtf8(shared.text), sheet);
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  text->setMaximumHeight(200);
  layout->addWidget(text);
  auto* status = new QLabel(sheet);
  status->setObjectName("shareStatus");
  status->setTextFormat(Qt::PlainText);
  status->hide();
  layout->addWidget(status);

  auto* buttons = new QHBoxLayout;
  auto button = [&](const char* name, const QString& label, void (ShareSheet::*action)()) {
    auto* b = new QPushButton(label, sheet);
    b->setObjectName(name);
    QObject::connect(b, &QPushButton::clicked, sheet, [this, action] { (this->*action)(); });
    buttons->addWidget(b);
  };
  button("shareCopy", "Copy", &ShareSheet::Copy);
  button("shareSave", "Save as text…", &ShareSheet::Save);
  button("shareMail", "E-mail", &ShareSheet::Mail);
  auto* close = new QPushButton("Close", sheet);
  close->setObjectName("shareClose");
  QObject::connect(close, &QPushButton::clicked, sheet, &QDialog::close);
  buttons->addWidget(close);
  layout->addLayout(buttons);

  sheet_ = sheet;
  status_ = status;
  sheet->show();
  sheet->raise();
  sheet->activateWindow();
}

void ShareSheet::Copy() {
  QGuiApplication::clipboard()->setText(FromUtf8(shared_.text));
  if (sheet_) sheet_->close();
}

void ShareSheet::Save() {
  const QString path = chooseFile_(sheet_, SuggestedFileName(FromUtf8(shared_.subject)));
  if (path.isEmpty()) return;
  QSaveFile file(path);
  const QByteArray bytes = QByteArray::fromStdString(shared_.text);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    Fail("Could not save " + QDir::toNativeSeparators(path) + ": " + file.errorString());
    return;
  }
  if (sheet_) sheet_->close();
}

void ShareSheet::Mail() {
  const QUrl url = QUrl::fromEncoded(
      QByteArray::fromStdString(platform::MailtoUrl(shared_.subject, shared_.text)),
      QUrl::StrictMode);
  if (!openUrl_(url)) {
    Fail("No mail program took the note.");
    return;
  }
  if (sheet_) sheet_->close();
}

void ShareSheet::Fail(const QString& message) {
  if (!status_) return;
  status_->setText(message);
  status_->show();
}

}  // namespace vn::player
