#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <expected>

class QWidget;

// The recovery kit: a one-page PDF of a recovery key, saved where the writer picks or printed. Made
// afresh from the key text on each call; nothing is kept.
namespace NativeRecoveryKit {

// The file name the save dialog proposes.
QString proposedFileName();
// "The recovery kit couldn't be made.": the PDF could not be drawn.
QString notMadeMessage();

// The kit's PDF: one US Letter page of 612 × 792 points, naming the synchronised keyring when
// `keyringSynchronizes`. Empty when no PDF could be drawn.
QByteArray pdf(const QString& recoveryKey, const QString& email, const QDateTime& made,
               bool keyringSynchronizes = false);

// Writes `pdf` to `path` in one step, replacing a file of that name; an empty PDF writes nothing and
// fails with notMadeMessage(). The failure is the text to show.
std::expected<void, QString> write(const QByteArray& pdf, const QString& path);

// Asks where to save (a window-modal dialog on `window`, else an application-modal one) and writes the
// kit, dated the moment the writer confirmed; a failure is shown in an alert. Cancel does nothing.
void save(const QString& recoveryKey, const QString& email, QWidget* window, bool keyringSynchronizes = false);

// Prints the kit, dated now, scaled to fit the paper, through the print dialog (window-modal on `window`,
// else application-modal). Nothing happens when the kit cannot be made or the writer cancels.
void print(const QString& recoveryKey, const QString& email, QWidget* window, bool keyringSynchronizes = false);

} // namespace NativeRecoveryKit
