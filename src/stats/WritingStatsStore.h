#pragma once

#include "document/DocumentIdentityServices.h"
#include "document/ScreenplayDocumentServices.h"
#include "stats/WritingStatsHistory.h"

#include <QObject>
#include <QString>
#include <QTimeZone>

#include <memory>

class Defaults;
class NativeScheduled;
class NativeSharedClock;
class SerialExecutor;
struct WritingStatsSnapshot;

// The writing histories of every script, kept in memory on the main thread and saved as one JSON value in
// the defaults. Records are saved a second after the last one; goal changes and moves at once. Every save
// encodes a private copy on the persist queue, so typing never waits for JSON or disk.
//
// A stored value that does not read in full is copied to `unreadableKey` before anything is saved, so a
// damaged byte never costs the histories it held; the histories that do read are loaded.
class WritingStatsStore : public QObject, public WritingStatsRecording, public WritingHistoryMoving {
    Q_OBJECT
    Q_PROPERTY(qint64 revision READ revision NOTIFY revisionChanged)

public:
    static constexpr auto storageKey = "quirewell.writingStats.histories";
    static constexpr auto unreadableSuffix = ".unreadable";
    static constexpr double debounceSeconds = 1.0;
    static constexpr qsizetype mergeSeconds = 60;

    // The application's store: over the standard defaults and the system clock, with a persist queue of its own.
    static std::unique_ptr<WritingStatsStore> application();

    // Waits for the persist queue, then reads the stored value.
    WritingStatsStore(Defaults& defaults, QString key, std::shared_ptr<NativeSharedClock> clock,
                      std::shared_ptr<SerialExecutor> persistQueue, QObject* parent = nullptr);
    ~WritingStatsStore() override;

    qint64 revision() const { return m_revision; }

    WritingGoals goals(const QString& documentID) const;
    void setGoals(const WritingGoals& goals, const QString& documentID);
    void record(const QString& documentID, qint64 words, qint64 pages, const QDateTime& date,
                int timeoutMinutes) override;
    void moveHistory(const QString& from, const QString& to) override;
    // Saves what waits out its debounce, then blocks until every queued save is written.
    void flush();

    // The history of a script, or the empty history.
    WritingDocumentHistory history(const QString& documentID) const { return m_histories.value(documentID); }
    const WritingHistories& histories() const { return m_histories; }

    WritingStatsSnapshot snapshot(const QString& documentID, const QDateTime& now, const QTimeZone& zone) const;

Q_SIGNALS:
    void revisionChanged();

private:
    void schedulePersist();
    void persistInBackground();

    Defaults& m_defaults;
    QString m_key;
    std::shared_ptr<NativeSharedClock> m_clock;
    std::shared_ptr<SerialExecutor> m_queue;
    WritingHistories m_histories;
    std::shared_ptr<NativeScheduled> m_pendingSave;
    qint64 m_revision = 0;
};
