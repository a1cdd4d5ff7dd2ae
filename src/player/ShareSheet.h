#pragma once

#include <functional>
#include <memory>

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "platform/android/ShareLabels.h"
#include "platform/android/ShareSink.h"

class QWidget;

namespace vn::player {

// The desktop's answer to a plain-text share: a small sheet over the window that copies the note
// to the clipboard, saves it as a .txt file (a file dialog asks where, starting in the documents
// folder) or opens a mail draft through the desktop's mail handler (a mailto: address with the
// subject and the text). Its texts are in the interface language of the moment of the share. The
// sheet does not block the window; a new share replaces a sheet still open.
class ShareSheet : public platform::ShareSink {
 public:
  // Where to save, given a suggested path (folder and file name); empty cancels.
  using ChooseFile = std::function<QString(QWidget* parent, const QString& suggested)>;
  // Hands an address to the desktop; false when nothing took it.
  using OpenUrl = std::function<bool(const QUrl& url)>;
  // The sheet's texts for a share; English without one.
  using Labels = std::function<platform::ShareLabels()>;

  explicit ShareSheet(QWidget* parent, ChooseFile chooseFile = {}, OpenUrl openUrl = {},
                      Labels labels = {});
  ~ShareSheet() override;

  platform::Result Share(const platform::SharedText& shared) override;

  // The sheet on screen, or null.
  QDialog* sheet() const { return sheet_; }

  // A file name for the subject: no path separators or control characters, at most 60
  // characters, "note" when nothing is left; ends in ".txt".
  static QString SuggestedFileName(const QString& subject);
  // Where saving starts: the user's documents folder, or the home folder when there is none.
  static QString StartFolder();
  // What Copy and Save as text… give: the title, a blank line and the text, ending in one line
  // break. Just the text when the title is empty or the text starts with it (a title made of
  // the text's first words).
  static std::string PlainText(const platform::SharedText& shared);

 private:
  void Copy();
  void Save();
  void Mail();
  void Fail(const QString& message);

  QPointer<QWidget> parent_;
  ChooseFile chooseFile_;
  OpenUrl openUrl_;
  Labels labelsOf_;
  platform::ShareLabels labels_;
  QPointer<QDialog> sheet_;
  QPointer<QLabel> status_;
  platform::SharedText shared_;
};

}  // namespace vn::player
