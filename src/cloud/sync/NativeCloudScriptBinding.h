#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

struct QuirewellDocumentModel;

// What a cloud script's sync object reads and asks of the script it serves: its current model
// (cloudModel), applying a model from the cloud at once (applyCloudModel) and keeping the script when its
// cloud copy is gone (cloudCopyWasRemoved). The script's cloud storage (CloudScriptStorage) is the one host,
// while the script is a cloud script.
class NativeCloudScriptHost {
public:
    virtual ~NativeCloudScriptHost() = default;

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

// The sync object of a cloud script as the script's cloud storage sees it. The storage runs the seal timer
// and hands over the document's model; the sync object seals it, queues it, uploads it and reports how that
// goes. It serves one script at a time, its host (NativeCloudScriptHost), held weakly; through the host it
// reads the current model and applies models from the cloud. NativeCloudScriptSync is the one the
// application makes; tests put a fake in its place.
class NativeCloudScriptBinding {
public:
    virtual ~NativeCloudScriptBinding() = default;

    // The sync status label, or nothing while the script is not yet bound to its sync object.
    virtual std::optional<QString> statusLabel() const = 0;
    // Seals and queues `model` in the background; `sealed` runs later on the main thread with whether the
    // model was sealed and queued.
    virtual void submit(const QuirewellDocumentModel& model, std::function<void(bool sealed)> sealed) = 0;
    // Completes once every model submitted so far is sealed and queued (at once when none waits).
    virtual QCoro::Task<void> drained() = 0;

    // The script this sync object serves, or nothing; and the document it is open in.
    NativeCloudScriptHost* host() const { return m_hostDocument ? m_host : nullptr; }
    QObject* hostDocument() const { return m_hostDocument.data(); }
    void setHost(NativeCloudScriptHost* host)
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
    NativeCloudScriptHost* m_host = nullptr;
    QPointer<QObject> m_hostDocument;
    qint64 m_localChanges = 0;
};
