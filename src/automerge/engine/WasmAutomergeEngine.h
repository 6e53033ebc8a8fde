#pragma once
// The Automerge layer's engine seam served by the package's module run natively (WasmPackage): no
// script runs. The two scripts the layer installs (its glue and the package's) are taken as read; the
// calls it makes by name (the glue's functions as "QwAutomerge.<name>", the package's methods on a
// document) are answered as those scripts answer them.
#include "automerge/AutomergeEngine.h"

#include "WasmPackage.h"

#include <QHash>
#include <QThread>

#include <memory>

class WasmAutomergeEngine final : public AutomergeEngine {
public:
    static std::unique_ptr<WasmAutomergeEngine> make(QString* error);

    bool isOwnerThread() const override;
    std::expected<AutomergeEngineResult, JavaScriptError> evaluate(const QString& source, const QString& sourceName,
                                                                   AutomergeEngineAnswer answer) override;
    std::expected<AutomergeEngineResult, JavaScriptError> call(const AutomergeEngineHandle* target, const QString& path,
                                                               const AutomergeEngineArguments& arguments,
                                                               AutomergeEngineAnswer answer) override;
    void release(AutomergeEngineHandle handle) override;

private:
    explicit WasmAutomergeEngine(std::unique_ptr<WasmPackage> package);
    // A kept value is a document: its pointer in the module's memory.
    AutomergeEngineHandle keep(u32 document);
    std::expected<AutomergeEngineResult, JavaScriptError> answered(WasmPackage::Result<WasmValue*> value,
                                                                   AutomergeEngineAnswer answer);
    std::expected<WasmValue*, JavaScriptError> argument(const AutomergeEngineArgument& argument);

    std::unique_ptr<WasmPackage> m_package;
    QThread* m_owner;
    QHash<quint64, u32> m_slots;
    quint64 m_nextSlot = 1;
};
