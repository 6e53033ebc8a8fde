#pragma once

#include "document/NativeCloudScriptSyncStatus.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class NativeCloudScriptSync;
class QGraphicsOpacityEffect;
class QLabel;
class QPalette;

// The sync status of one cloud script: a symbol and a short title, with the longer explanation as the
// tooltip. A change from another device that just came in shows as "Updated from another device" for
// as long as the sync object keeps its mark. It follows the sync object.
class NativeCloudSyncStatusLabel : public QWidget {
    Q_OBJECT

public:
    enum class Tone {
        Secondary,
        Orange
    };

    struct Content {
        QString symbol; // the system symbol's name
        QString title;
        QString toolTip;
        Tone tone = Tone::Secondary;
        bool showsUpdate = false;

        friend bool operator==(const Content&, const Content&) = default;
    };

    // What the label shows for a sync object's published state; times in `locale`'s short form. While
    // the window's changes wait to be sealed or handed to the outbox (`changesWaiting`), a script the
    // sync object last knew as saved reads "Saving…": the latest changes are not in the cloud yet.
    static Content content(const NativeCloudScriptSyncStatus& status, const std::optional<QDateTime>& lastSyncedAt,
                           const std::optional<QDateTime>& updatedFromElsewhereAt, const QLocale& locale = QLocale(),
                           bool changesWaiting = false);
    // The colour of a tone: the palette's secondary text, or the system orange (a lighter one on dark).
    static QColor color(Tone tone, const QPalette& palette);

    explicit NativeCloudSyncStatusLabel(NativeCloudScriptSync& sync, QWidget* parent = nullptr);

    const Content& shown() const { return m_shown; }
    NativeCloudScriptSync* sync() const;
    // The window tells the label whether its changes still wait to be sealed.
    void setChangesWaiting(bool waiting);

private:
    void refresh();

    QPointer<NativeCloudScriptSync> m_sync;
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QGraphicsOpacityEffect* m_fade = nullptr;
    Content m_shown;
    bool m_hasShown = false;
    bool m_changesWaiting = false;
};
