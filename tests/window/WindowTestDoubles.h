/*
 * Each class implements a document-window interface with no real playback, analysis or sharing
 * behind it. Calls from the window end up in public counters, lists and stored callbacks, which a
 * test reads afterwards. In the other direction, a test sets fields or calls setters such as
 * setStatus and set, and those setters emit the matching signal so that connected code reacts. The
 * two free functions build the services and the script that a ScreenplayDocument under test starts
 * from.
 */
#pragma once

// Stand-ins for the Listen and Analysis tools and the shared-script binding of a script window, recording
// what the window asks of them.
#include "layout/ScreenplayMeasure.h"
#include "document/NativeSharedPolicyReading.h"
#include "document/ScreenplayDocument.h"
#include "window/DocumentWindowTools.h"

#include <QStringList>

#include <memory>

namespace QwWindowTest {

// pause and stop change the status without emitting statusChanged; a test that needs listeners to
// hear of a change uses setStatus, which stores the value first so that a slot reads the new one.
class RecordingPlayer final : public DocumentListenPlayer {
public:
    Status status() const override { return m_status; }
    void setStatus(Status status)
    {
        m_status = status;
        Q_EMIT statusChanged();
    }
    void pause() override
    {
        ++pauses;
        m_status = Status::Paused;
    }
    void stop() override
    {
        ++stops;
        m_status = Status::Idle;
    }
    void setSharedDocumentID(const std::optional<QString>& id) override { sharedDocumentIDs.append(id); }
    void setOnSharedRefusal(std::function<void()> action) override { onSharedRefusal = std::move(action); }
    std::optional<qint64> speakingElementID() const override { return std::nullopt; }

    int pauses = 0;
    int stops = 0;
    // One entry per call, with nullopt kept as an entry, so clearing the id can be told apart from
    // never setting it.
    QList<std::optional<QString>> sharedDocumentIDs;
    // Kept so that a test can play the refusal by calling it. It is empty until the window sets
    // it, and calling an empty std::function throws std::bad_function_call.
    std::function<void()> onSharedRefusal;

private:
    Status m_status = Status::Idle;
};

class RecordingListenModel final : public DocumentListenModel {
public:
    DocumentListenPlayer& player() override { return recordingPlayer; }
    void raiseGeneration() override { ++generation; }
    void stopPreview() override { ++previewStops; }
    void setPreparing(bool value) override { preparing = value; }
    bool usesStudioVoices() const override { return studio; }
    // Logs the flag and drops the elements; usesStudioVoices still answers from studio, which a
    // test sets by itself.
    void setStudioAllowed(bool allowed, const QList<ScreenplayElement>&) override { studioAllowed.append(allowed); }
    void adopt(const QString& documentID) override { adopted.append(documentID); }

    RecordingPlayer recordingPlayer;
    int generation = 0;
    int previewStops = 0;
    // Starts true so that a setPreparing(false) call leaves a visible trace.
    bool preparing = true;
    bool studio = false;
    QList<bool> studioAllowed;
    QStringList adopted;
};

class RecordingAnalysisModel final : public DocumentAnalysisModel {
public:
    void setDocumentID(const QString& id) override { documentIDs.append(id); }
    void invalidate() override { ++invalidations; }
    void setOnSharedRefusal(std::function<void()> action) override { onSharedRefusal = std::move(action); }
    void setResolveIdentity(std::function<std::optional<QString>()> resolver) override
    {
        resolveIdentity = std::move(resolver);
    }

    QStringList documentIDs;
    int invalidations = 0;
    std::function<void()> onSharedRefusal;
    std::function<std::optional<QString>()> resolveIdentity;
};

class RecordingSharedTools final : public DocumentSharedTools {
public:
    bool hidden() const override { return m_hidden; }
    void setHidden(bool hidden)
    {
        m_hidden = hidden;
        Q_EMIT hiddenChanged(hidden);
    }
    std::optional<QString> notice() const override { return m_notice; }
    void setNotice(const std::optional<QString>& notice) override
    {
        m_notice = notice;
        Q_EMIT noticeChanged();
    }
    void follow(ScreenplayDocument&) override { ++follows; }
    // Counts the call and leaves hidden and notice as they were, so a test triggers those changes
    // itself.
    void refusedByServer() override { ++refusals; }

    int follows = 0;
    int refusals = 0;

private:
    bool m_hidden = false;
    std::optional<QString> m_notice;
};

class SettableSwitch final : public ListenAndAnalysisSwitch {
public:
    bool isOnThisComputer() const override { return onThisComputer; }
    std::optional<bool> accountEnabled() const override { return account; }
    // Both values are written before the single signal, so a slot never sees a new one paired with
    // an old one. Assigning the fields directly changes them silently.
    void set(bool onHere, std::optional<bool> accountValue)
    {
        onThisComputer = onHere;
        account = accountValue;
        Q_EMIT changed();
    }

    bool onThisComputer = true;
    std::optional<bool> account;
};

class FakeSharedWindow final : public DocumentSharedWindow {
public:
    const NativeSharedPolicyReading& policy() const override { return reading; }
    QString statusLabel() const override { return QStringLiteral("Live"); }
    std::optional<QString> sharedDocumentID() const override { return id; }
    // The observer is dropped: later edits to reading or id show up at the next call but notify
    // nobody.
    void observe(QObject*) override {}
    QCoro::Task<bool> asksBeforeClosing() override { co_return false; }
    QCoro::Task<void> close() override { co_return; }

    NativeSharedPolicyReading reading;
    std::optional<QString> id;
};

inline ScreenplayDocumentServices documentServices()
{
    ScreenplayDocumentServices services;
    services.measure = ScriptMeasure(ScreenplayMeasure());
    return services;
}

// Replaces the whole element list of a blank model; its other fields stay as blank made them.
inline QuirewellDocumentModel scriptOf(const QList<ScreenplayElement>& elements)
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(QStringLiteral("Test"));
    model.elements = elements;
    return model;
}

} // namespace QwWindowTest
