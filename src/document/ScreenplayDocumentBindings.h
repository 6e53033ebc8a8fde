#pragma once

#include "model/ScreenplayElement.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// What a document asks of the objects that tie an open script to the cloud or to a shared session. The
// cloud and shared-script areas implement these and attach them to the document; the document never
// depends on those areas.

class NativeSharedPolicyReading;
class QObject;

// A stretch of the editor's text, in UTF-16 code units.
struct EditedRange {
    qsizetype location = 0;
    qsizetype length = 0;

    friend bool operator==(const EditedRange&, const EditedRange&) = default;
};

// The cloud binding of a cloud script: it seals changes for upload and reports the sync status.
class DocumentCloudBinding {
public:
    virtual ~DocumentCloudBinding() = default;

    // The sync status label, or nothing while the script is not yet bound to its sync object.
    virtual std::optional<QString> statusLabel() const = 0;
    // Seals the pending changes now; `then`, when given, runs once they are sealed.
    virtual void sealChanges(std::function<void()> then) = 0;
    // The document changed at `at` (starts or extends the seal timer).
    virtual void documentChanged(const QDateTime& at) = 0;
    // The document is closing: stop syncing it.
    virtual void detach() = 0;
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
};

// The text binding of a shared script: takes each local edit of the element list.
class DocumentSharedEditor {
public:
    virtual ~DocumentSharedEditor() = default;

    virtual void localChange(std::optional<EditedRange> editedRange, const QList<ScreenplayElement>& previous,
                             const QList<ScreenplayElement>& next) = 0;
};

// The field binding of a shared script: told that a document-level field (notes, title page, settings)
// changed, it schedules a send.
class DocumentSharedFields {
public:
    virtual ~DocumentSharedFields() = default;

    virtual void localChange() = 0;
};
