#pragma once

// Open scripts for the menu and action tests: documents of every kind (local, cloud, shared with each
// policy, frozen for a first share), and real script windows made by the document controller.
#include "cloud/sync/CloudScriptStorage.h"
#include "layout/ScreenplayMeasure.h"
#include "document/NativeSharedPolicyReading.h"
#include "document/ScreenplayDocument.h"
#include "document/ScreenplayDocumentController.h"
#include "shared_adapters/storage/SharedScriptStorage.h"
#include "support/SharedStorageSupport.h"
#include "window/ScreenplayDocumentWindow.h"
#include "window/ScreenplayDocumentWindowMaker.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>

struct SealRecorder : NativeCloudScriptBinding {
    std::optional<QString> statusLabel() const override { return std::nullopt; }
    void submit(const QuirewellDocumentModel&, std::function<void(bool)> sealed) override
    {
        ++seals;
        sealed(false);
    }
    QCoro::Task<void> drained() override { co_return; }

    int seals = 0;
};

enum class ScriptKind {
    Local,
    Cloud,
    SharedEditable,
    SharedRead,
    SharedBlocking,
    Frozen
};

// Makes `document` a script of `kind`.
inline void makeKind(ScreenplayDocument& document, ScriptKind kind)
{
    const auto shared = [&document](NativeSharedAccess access, bool editable, bool blocking) {
        auto window = std::make_shared<EditableSharedWindow>();
        window->reading.update(access, editable, blocking);
        SharedScriptStorage::moveIn(document, window);
    };
    switch (kind) {
    case ScriptKind::Local:
        break;
    case ScriptKind::Cloud:
        document.setStorage(std::make_unique<CloudScriptStorage>(document.storageHost()));
        break;
    case ScriptKind::SharedEditable:
        shared(NativeSharedAccess::Edit, true, false);
        break;
    case ScriptKind::SharedRead:
        shared(NativeSharedAccess::Read, false, false);
        break;
    case ScriptKind::SharedBlocking:
        shared(NativeSharedAccess::Edit, false, true);
        break;
    case ScriptKind::Frozen:
        document.freezes().setShareProgress(NativeShareProgress::sharing());
        break;
    }
}

// A document controller whose scripts open in real windows.
class WindowedScripts {
public:
    // The windows are handed `windowServices` (none: an empty value).
    explicit WindowedScripts(std::shared_ptr<const ScreenplayWindowServices> windowServices = {})
    {
        ScreenplayDocumentServices services;
        services.measure = ScriptMeasure(ScreenplayMeasure());
        services.windows = std::make_shared<ScreenplayDocumentWindowMaker>(std::move(windowServices));
        m_controller = std::make_unique<ScreenplayDocumentController>(services);
    }

    ~WindowedScripts()
    {
        m_controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ScreenplayDocumentController& controller() { return *m_controller; }

    // A new script in a shown window.
    ScreenplayDocumentWindow* open(const QString& title, ScriptKind kind = ScriptKind::Local)
    {
        ScreenplayDocument* document = m_controller->openUntitled(QuirewellDocumentModel::blank(title), title);
        document->updateChangeCount(ScreenplayDocument::ChangeKind::Cleared);
        makeKind(*document, kind);
        return qobject_cast<ScreenplayDocumentWindow*>(document->windows().main().value(0));
    }

    // Makes `window` the key window.
    static bool makeKey(QWidget* window)
    {
        window->show();
        window->raise();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    }

private:
    std::unique_ptr<ScreenplayDocumentController> m_controller;
};
