#pragma once

#include "model/QuirewellDocumentModel.h"
#include "recovery/ScreenplayCalendar.h"
#include "recovery/ScreenplayVersion.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class RecoveryDocument;
class RecoveryDocumentOpening;
class ScreenplayVersionStore;

// The state behind one script's Earlier Versions window: the script's kept versions (loaded off the main
// thread), grouped by day, the writer's selection and the selected version's content, and the window's two
// actions: putting that content back into the script (after keeping what is there as a "beforeRestoring"
// version) and opening it as a separate untitled script.
//
// Holds the document weakly: once it has gone, both actions are off. Main thread only; store reads run in
// background tasks, and a late result only updates the state it still belongs to.
class EarlierVersionsModel : public QObject {
    Q_OBJECT

public:
    struct Day {
        QDateTime id; // the moment the day starts
        QString title;
        QList<ScreenplayVersion> versions; // newest first
    };

    EarlierVersionsModel(const std::shared_ptr<RecoveryDocument>& document,
                         std::shared_ptr<ScreenplayVersionStore> store,
                         std::shared_ptr<RecoveryDocumentOpening> opening, QObject* parent = nullptr);
    ~EarlierVersionsModel() override;

    const QList<ScreenplayVersion>& versions() const { return m_versions; }
    bool hasLoaded() const { return m_hasLoaded; }
    const std::optional<QString>& selection() const { return m_selection; }
    // Selecting reads that version's content again.
    void setSelection(const std::optional<QString>& id);
    std::optional<ScreenplayVersion> selectedVersion() const;
    const std::optional<QuirewellDocumentModel>& preview() const { return m_preview; }
    QString documentID() const { return m_documentID; }

    bool canRestore() const;
    bool canOpenCopy() const;

    // The versions by day, newest day first, titled "Today", "Yesterday" or by weekday, month and day.
    QList<Day> days(const ScreenplayCalendar& calendar, const QDateTime& now) const;

    // Loads the versions again; keeps a selection that is still listed, else selects the newest. The task
    // may be left to run; tests await it.
    QCoro::Task<void> reload();
    void restoreSelected();
    void openSelectedAsCopy();

    // The current time, for the "beforeRestoring" version (the system clock by default).
    void setNow(std::function<QDateTime()> now) { m_now = std::move(now); }
    // The calendar that names copies (the writer's current calendar by default).
    void setCalendar(std::function<ScreenplayCalendar()> calendar) { m_calendar = std::move(calendar); }

Q_SIGNALS:
    void versionsChanged();
    void selectionChanged();
    void previewChanged();

private:
    void loadPreview();
    QCoro::Task<void> readPreview(ScreenplayVersion version, quint64 generation);

    std::weak_ptr<RecoveryDocument> m_document;
    std::shared_ptr<ScreenplayVersionStore> m_store;
    std::shared_ptr<RecoveryDocumentOpening> m_opening;
    QString m_documentID;
    QList<ScreenplayVersion> m_versions;
    bool m_hasLoaded = false;
    std::optional<QString> m_selection;
    std::optional<QuirewellDocumentModel> m_preview;
    quint64 m_previewGeneration = 0; // a newer read supersedes an older one
    std::function<QDateTime()> m_now;
    std::function<ScreenplayCalendar()> m_calendar;
};
