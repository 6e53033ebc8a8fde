#pragma once

#include "document/NativeSharedPolicyReading.h"
#include "document/ScreenplayDocument.h"
#include "shared_adapters/storage/SharedScriptBindings.h"
#include "shared_adapters/storage/SharedScriptStorage.h"

#include <QCoro/QCoroTask>

#include <memory>

// A session window of no session that lets the writer edit: for tests of what a shared script's storage
// hands its bindings, and of the bindings themselves.
struct EditableSharedWindow : DocumentSharedWindow {
    EditableSharedWindow() { reading.update(NativeSharedAccess::Edit, true, false); }
    const NativeSharedPolicyReading& policy() const override { return reading; }
    QString statusLabel() const override { return QStringLiteral("Shared"); }
    void observe(QObject*) override {}
    QCoro::Task<bool> asksBeforeClosing() override { co_return false; }
    QCoro::Task<void> close() override { co_return; }

    NativeSharedPolicyReading reading;
};

// Makes `document` an editable shared script whose storage hands its local edits to `text` and `fields`.
inline void shareEditable(ScreenplayDocument& document, std::shared_ptr<SharedTextBinding> text,
                          std::shared_ptr<SharedFieldBinding> fields = nullptr)
{
    SharedScriptStorage::moveIn(document, std::make_shared<EditableSharedWindow>());
    SharedScriptStorage* storage = SharedScriptStorage::of(document);
    storage->setTextBinding(std::move(text));
    storage->setFieldBinding(std::move(fields));
}
