#pragma once

#include <functional>
#include <memory>

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "platform/android/ShareSink.h"

class QWidget;

namespace vn::player {

// The desktop's answer to a plain-text share: a small sheet over the window that copies the text
// to the clipboard, saves it as a .txt file (a file dialog asks where) or opens a mail draft
// through the desktop's mail handler (a mailto: address with the subject and the text). The sheet
// does not block the window; a new share replaces a sheet still open.
class ShareSheet : public platform::ShareSink {
 public:
  // Where to save, given a suggested file name; empty cancels.
  using ChooseFile = std::function<QString(QWidget* parent, const QString& suggested)>;
  // Hands an address to the desktop; false when nothing took it.
  using OpenUrl = std::function<bool(const QUrl& url)>;

  explicit ShareSheet(QWidget* parent, ChooseFile chooseFile = {}, OpenUrl openUrl = {});
  ~ShareSheet() override;

  void Share(const platform::SharedText& shared) override;

  // The sheet on screen, or null.
  QDialog* sheet() const { return sheet_; }

  // A file name for the subject: no path separators or control characters, at most 60
  // characters, "note" when nothing is left; ends in ".txt".
  static QString SuggestedFileName(const QString& subject);

 private:
  void Copy();
  void Save();
  void Mail();
  void Fail(const QString& message);

  QPointer<QWidget> parent_;
  ChooseFile chooseFile_;
  OpenUrl openUrl_;
  QPointer<QDialog> sheet_;
  QPointer<QLabel> status_;
  platform::SharedText shared_;
};

}  // namespace vn::player
