#pragma once

#include "recovery/PeriodicAutosaveScheduling.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class NativeScheduled;
class NativeSharedClock;

// The open documents as the periodic autosave sees them; the application implements it over its document
// controller. Main thread only.
class AutosaveDocuments {
public:
    struct Failure {
        QString message;
        bool cancelled = false; // the writer cancelled; never shown
    };
    // Called once on the main thread when the autosave has finished; nothing on success.
    using Done = std::function<void(const std::optional<Failure>&)>;

    virtual ~AutosaveDocuments() = default;
    // The open documents, in the controller's order.
    virtual QList<QObject*> openDocuments() const = 0;
    // Whether the document has changes no autosave has taken yet.
    virtual bool hasUnautosavedChanges(QObject* document) const = 0;
    // Asks the document to autosave: in place for a script on this computer when AutosaveInPlace is on,
    // its recovery copy otherwise, sealing for a cloud script, nothing for a shared one.
    virtual void autosave(QObject* document, Done done) = 0;
    // Shows a failed autosave on its document.
    virtual void presentError(QObject* document, const Failure& failure) = 0;
};

// A repeating timer that asks every open document with changes to autosave, running only while
// autosave is on with a positive interval; every configuration restarts it, so a new interval counts from
// the change. A document whose autosave from an earlier cycle has not finished is skipped. Main thread only.
class PeriodicAutosaveScheduler final : public QObject, public PeriodicAutosaveScheduling {
    Q_OBJECT

public:
    explicit PeriodicAutosaveScheduler(std::shared_ptr<NativeSharedClock> clock, QObject* parent = nullptr);
    ~PeriodicAutosaveScheduler() override;

    void setDocuments(std::shared_ptr<AutosaveDocuments> documents);

    void configure(bool enabled, double interval) override;
    // Autosaves the documents that need it; `done` runs once all of them have answered (at once when none).
    void runAutosaveCycle(std::function<void()> done = {});

    // The period of the running timer in seconds, and the slack it allows (2 % of the period, within
    // 0.25 to 5 seconds); nothing while stopped.
    std::optional<double> scheduledInterval() const { return m_scheduledInterval; }
    std::optional<double> tolerance() const;
    int documentsBeingSavedCount() const { return int(m_documentsBeingSaved.size()); }

private:
    void schedule();
    void stop();

    std::shared_ptr<NativeSharedClock> m_clock;
    std::shared_ptr<AutosaveDocuments> m_documents;
    std::shared_ptr<NativeScheduled> m_timer;
    quint64 m_generation = 0;
    std::optional<double> m_scheduledInterval;
    QSet<QObject*> m_documentsBeingSaved;
};
