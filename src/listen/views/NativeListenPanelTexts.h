#pragma once

#include "listen/NativeListenAPI.h"
#include "listen/model/NativeListenModel.h"
#include "listen/player/NativeListenPlayer.h"

#include "model/ScreenplayElement.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The rules behind what the Listen panel shows, apart from any widget: the summary line, the allowance
// footer, the now-playing texts and progress, the cast rows' texts and the transport's state.
namespace NativeListenPanelTexts {

using Status = DocumentListenPlayer::Status;

// Whole minutes at 15 characters a second, halves away from zero, at least 1.
qint64 minutes(qint64 characters);
// "About 2 minutes, with 1 voice and a narrator." when ready, "Finding voices…" while loading.
std::optional<QString> subtitle(const NativeListenModel::Phase& phase, qint64 characters, qsizetype speakers);
std::optional<QString> allowanceFooter(NativeListenModel::Engine engine,
                                       const std::optional<NativeListenAPI::Allowance>& allowance, qint64 characters);

// Now playing.
QString eyebrow(Status status, bool preparing);
std::optional<QString> cursorSceneHeading(const QList<ScreenplayElement>& elements, std::optional<qint64> selected);
QString sceneLine(const QList<ScreenplayElement>& elements, const QString& title, Status status,
                  std::optional<qint64> currentScene, bool startsFromCursor, std::optional<qint64> selected);
QString remaining(const NativeListenPlayer::PendingLoad& pending, const QDateTime& now);
double estimate(const NativeListenPlayer::PendingLoad& pending, const QDateTime& now);
bool underway(Status status);
bool waiting(Status status, bool preparing);

struct Progress {
    enum class Mode {
        estimate,
        casting,
        parts
    };
    Mode mode = Mode::parts;
    std::optional<double> value; // none: indeterminate
    QString caption;
    QString trailing; // the estimate's time left
};
Progress progress(Status status, bool preparing, const std::optional<NativeListenPlayer::PendingLoad>& pending,
                  qint64 chunkIndex, qint64 chunkCount, bool startsFromCursor, const QDateTime& now);

// Cast rows.
QString capitalised(const QString& name);
QString lineCount(qint64 lines);
QString previewHelp(const std::optional<NativeListenAPI::Voice>& voice, const QString& part,
                    NativeListenModel::Engine engine);
// The part of a voice's name that tells it apart from the other offered voices: the words that begin every
// offered name are left out, and the brackets round what remains ("English (Scotland)" among other
// "English (…)" voices gives "Scotland"). The whole name when nothing is left or only one voice is offered.
QString distinguishingName(const QString& name, const QList<NativeListenAPI::Voice>& offered);
// The avatar's letter: the first grapheme of the distinguishing name, its case unchanged; "?" without a voice.
QString avatarLetter(const std::optional<NativeListenAPI::Voice>& voice, const QList<NativeListenAPI::Voice>& offered);

// The play button.
QString playHelp(Status status, bool active);
bool playEnabled(Status status, bool active, bool canStart);

} // namespace NativeListenPanelTexts
