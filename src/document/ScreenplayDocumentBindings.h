#pragma once

#include "model/ScreenplayElement.h"
#include "model/ScreenplayElementList.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

// What a document asks of the objects that tie an open script to the cloud or to a shared session. The
// cloud and shared-script areas implement these and attach them to the document; the document never
// depends on those areas.

class DocumentSharedBoard;
class NativeSharedPolicyReading;
struct QuirewellDocumentModel;

// A stretch of the editor's text, in UTF-16 code units.
struct EditedRange {
    qsizetype location = 0;
    qsizetype length = 0;

    friend bool operator==(const EditedRange&, const EditedRange&) = default;
};

// How an edit of the element list joins the undo history: as a step of its own, as the first keystroke of
// a run of typing, or as a later keystroke of the same run, which joins the run's one step ("Typing").
enum class UndoJoin { Alone, StartsTyping, ContinuesTyping };

// What a cloud script's sync object reads and asks of the script it serves. The script's storage in
// the cloud (CloudScriptStorage) is the host while the script is a cloud script.
class DocumentCloudHost {
public:
    virtual ~DocumentCloudHost() = default;

    // The document the script is open in, to tell documents apart and to know when it is gone.
    virtual QObject* hostDocument() const = 0;
    // The script's model as it stands.
    virtual const QuirewellDocumentModel& cloudModel() const = 0;
    // Puts a model from the cloud into the script (never changing the script's id); not a local change.
    virtual void applyCloudModel(const QuirewellDocumentModel& model) = 0;
    // The cloud no longer has the script: it stays here, edited and without a file, with a notice. The
    // host is a cloud script's no more: it is gone when this returns.
    virtual void cloudCopyWasRemoved() = 0;
    // Seals the script's pending changes now.
    virtual void sealCloudChanges() = 0;
    // Shows the writer a notice about the script's cloud copy.
    virtual void showCloudNotice(const QString& notice) = 0;
};

// The sync object of a cloud script as its document sees it. The document's storage runs the seal timer
// and hands over its model; the sync object seals it, queues it, uploads it and reports how that goes. It
// serves one script at a time, its host (DocumentCloudHost), held weakly; through the host it reads the
// current model and applies models from the cloud.
class DocumentCloudBinding {
public:
    virtual ~DocumentCloudBinding() = default;

    // The sync status label, or nothing while the script is not yet bound to its sync object.
    virtual std::optional<QString> statusLabel() const = 0;
    // Seals and queues `model` in the background; `sealed` runs later on the main thread with whether the
    // model was sealed and queued.
    virtual void submit(const QuirewellDocumentModel& model, std::function<void(bool sealed)> sealed) = 0;
    // Completes once every model submitted so far is sealed and queued (at once when none waits).
    virtual QCoro::Task<void> drained() = 0;

    // The script this sync object serves, or nothing; and the document it is open in.
    DocumentCloudHost* host() const { return m_hostDocument ? m_host : nullptr; }
    QObject* hostDocument() const { return m_hostDocument.data(); }
    void setHost(DocumentCloudHost* host)
    {
        if (this->host() == host)
            return;
        m_host = host;
        m_hostDocument = host ? host->hostDocument() : nullptr;
        hostChanged();
    }

    // Changes the host made since the binding began; a seal leaves the document edited when a change
    // came after it was handed over.
    qint64 localChanges() const { return m_localChanges; }
    void countLocalChange() { ++m_localChanges; }

protected:
    // A new host, or none; a sync object shows its pending conflict notice here.
    virtual void hostChanged() {}

private:
    DocumentCloudHost* m_host = nullptr;
    QPointer<QObject> m_hostDocument;
    qint64 m_localChanges = 0;
};

// The binding of a shared script's window to its shared session.
class DocumentSharedWindow {
public:
    virtual ~DocumentSharedWindow() = default;

    virtual const NativeSharedPolicyReading& policy() const = 0;
    // The short status text of the shared script.
    virtual QString statusLabel() const = 0;
    // The shared script's id at the service, once its session has one.
    virtual std::optional<QString> sharedDocumentID() const { return std::nullopt; }
    // Watches the document's new window.
    virtual void observe(QObject* window) = 0;
    // Sends what it holds, then answers whether closing now would lose changes this computer can't keep.
    virtual QCoro::Task<bool> asksBeforeClosing() = 0;
    // Ends the window's use of the shared binding and session.
    virtual QCoro::Task<void> close() = 0;

    // Listen and Analysis: whether the row the window was opened with allows them, and whether its current
    // session's published state does (none without a session).
    virtual bool rowAllowsListenAndAnalysis() const { return true; }
    virtual std::optional<bool> sessionAllowsListenAndAnalysis() const { return std::nullopt; }
    // Calls `changed` on the main thread whenever the window's session, or that session's published state,
    // changed; the answer stops it.
    virtual std::function<void()> watchSession(std::function<void()> changed)
    {
        Q_UNUSED(changed);
        return [] {};
    }
    // Has the current session fetch its library row again; its failures are dropped.
    virtual void refetchRow() {}

    // The beat board's side of the window; none until the window offers one.
    virtual DocumentSharedBoard* beatBoard() const { return nullptr; }
    // The session whose presence the board shows and sends (a presence session of the shared area).
    virtual QObject* boardSession() const { return nullptr; }
};

// The text binding of a shared script: takes each local edit of the element list.
class DocumentSharedEditor {
public:
    virtual ~DocumentSharedEditor() = default;

    virtual void localChange(std::optional<EditedRange> editedRange, const ScreenplayElementList& previous,
                             const ScreenplayElementList& next) = 0;
};

// The field binding of a shared script: told that a document-level field (notes, title page, settings)
// changed, it schedules a send.
class DocumentSharedFields {
public:
    virtual ~DocumentSharedFields() = default;

    virtual void localChange() = 0;
};
