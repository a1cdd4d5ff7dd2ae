/*
 * Shows a non-blocking dialog with a note and carries out what the user picks there. Sharing
 * copies the note and the labels into members, because the buttons act on them after the call has
 * returned. Copying and saving both use the text built by PlainText, while mailing passes subject
 * and text separately. Success closes the sheet; a failure keeps it open with a message in its
 * status line. The pointers to the sheet and its status label turn null by themselves when Qt
 * deletes the dialog.
 */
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

ShareSheet::ShareSheet(QWidget* parent, ChooseFile chooseFile, OpenUrl openUrl, Labels labels)
    : parent_(parent),
      chooseFile_(std::move(chooseFile)),
      openUrl_(std::move(openUrl)),
      labelsOf_(std::move(labels)) {
  // The default chooser reads the labels when it is called, so its title follows the language of
  // the latest share. Capturing `this` ties it to this object's address.
  if (!chooseFile_)
    chooseFile_ = [this](QWidget* owner, const QString& suggested) {
      return QFileDialog::getSaveFileName(owner, FromUtf8(labels_.saveDialogTitle), suggested,
                                          FromUtf8(labels_.textFiles) + " (*.txt)");
    };
  if (!openUrl_) openUrl_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

// The button handlers capture this object, so an open sheet must go with it. The pointer is null
// if the sheet was closed and deleted or its parent window destroyed it, and deleting null does
// nothing.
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
  // The cut above can end just after a space. Traced through: "../notes" becomes ".. notes", loses
  // its leading dots and space, and ends as "notes.txt".
  name = name.trimmed();
  if (name.isEmpty()) name = "note";
  return name + ".txt";
}

QString ShareSheet::StartFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QDir(documents).exists()) return documents;
  return QDir::homePath();
}

// Trailing line breaks go first so that exactly one is added. Subject "List" with text "Milk\n\n"
// gives "List\n\nMilk\n"; subject "Milk" with text "Milk, eggs" gives just "Milk, eggs\n".
std::string ShareSheet::PlainText(const platform::SharedText& shared) {
  std::string text = shared.text;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  text += '\n';
  if (shared.subject.empty() || text.starts_with(shared.subject)) return text;
  return shared.subject + "\n\n" + text;
}

platform::Result ShareSheet::Share(const platform::SharedText& shared) {
  shared_ = shared;
  labels_ = labelsOf_ ? labelsOf_() : platform::ShareLabels{};
  delete sheet_.data();

  auto* sheet = new QDialog(parent_);
  sheet->setObjectName("shareSheet");
  sheet->setWindowTitle(FromUtf8(labels_.title));
  sheet->setLayoutDirection(labels_.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
  // Closing destroys the dialog through a deferred delete, so a button's handler can close the
  // sheet it was clicked in and still return normally.
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(sheet);
  auto* subject = new QLabel(FromUtf8(shared.subject), sheet);
  subject->setObjectName("shareSubject");
  // Forced to plain text, since a label would otherwise guess the format and might render a note's
  // angle brackets as markup.
  subject->setTextFormat(Qt::PlainText);
  QFont bold = subject->font();
  bold.setBold(true);
  subject->setFont(bold);
  layout->addWidget(subject);
  auto* text = new QLabel(FromUtf8(shared.text), sheet);
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  // Limits only the preview; the buttons work from the full stored text.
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
    // With the sheet as context object, the connection ends when the sheet does.
    QObject::connect(b, &QPushButton::clicked, sheet, [this, action] { (this->*action)(); });
    buttons->addWidget(b);
  };
  button("shareCopy", FromUtf8(labels_.copy), &ShareSheet::Copy);
  button("shareSave", FromUtf8(labels_.saveAsText), &ShareSheet::Save);
  button("shareMail", FromUtf8(labels_.email), &ShareSheet::Mail);
  auto* close = new QPushButton(FromUtf8(labels_.close), sheet);
  close->setObjectName("shareClose");
  QObject::connect(close, &QPushButton::clicked, sheet, &QDialog::close);
  buttons->addWidget(close);
  layout->addLayout(buttons);

  sheet_ = sheet;
  status_ = status;
  sheet->show();
  sheet->raise();
  sheet->activateWindow();
  return {};
}

void ShareSheet::Copy() {
  QGuiApplication::clipboard()->setText(FromUtf8(PlainText(shared_)));
  if (sheet_) sheet_->close();
}

void ShareSheet::Save() {
  const QString path = chooseFile_(
      sheet_, QDir(StartFolder()).filePath(SuggestedFileName(FromUtf8(shared_.subject))));
  if (path.isEmpty()) return;
  // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
  // leaves an existing file as it was. The checks run in order, and a short write skips the
  // commit.
  QSaveFile file(path);
  const QByteArray bytes = QByteArray::fromStdString(PlainText(shared_));
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    Fail(FromUtf8(labels_.couldNotSave) + " " + QDir::toNativeSeparators(path) + ": " +
         file.errorString());
    return;
  }
  if (sheet_) sheet_->close();
}

void ShareSheet::Mail() {
  // The address is parsed as already percent-encoded; strict mode rejects malformed input instead
  // of repairing it.
  const QUrl url = QUrl::fromEncoded(
      QByteArray::fromStdString(platform::MailtoUrl(shared_.subject, shared_.text)),
      QUrl::StrictMode);
  if (!openUrl_(url)) {
    Fail(FromUtf8(labels_.noMailProgram));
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
