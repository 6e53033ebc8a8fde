#pragma once

// Faults of the Automerge library made at the engine's seam, where the library's module would raise them:
// the next call of one function fails, once, as a trap (the host ends, as after "unreachable executed"),
// as a panic (the PanicError wasm-bindgen throws for a Rust panic) or as a refusal (the library throws).
// Each armed function puts itself back as it fails, so a host the fault leaves alive works as before for
// whatever runs on its thread next. Header only: the shared harness uses it too.

#include "automerge/AutomergeDocument.h"
#include "automerge/AutomergeEngine.h"
#include "automerge/AutomergeHost.h"

#include <QString>
#include <QStringList>

namespace AutomergeFaults {

enum class Kind {
    trap,
    panic,
    refusal
};

// One armed function: a method of the package's documents ("splice", "loadIncremental", "getActorId"),
// which the engine looks up at every call, also from inside the glue. The glue's own functions are looked
// up once per host, so arming them would not take.
struct Fault {
    Kind kind = Kind::trap;
    QString function;
};

inline QString script(const QList<Fault>& faults)
{
    QStringList arms;
    for (const Fault& fault : faults)
        arms.append(QStringLiteral("arm(proto, '%1', '%2');")
                        .arg(fault.function,
                             fault.kind == Kind::trap        ? QStringLiteral("trap")
                                 : fault.kind == Kind::panic ? QStringLiteral("panic")
                                                             : QStringLiteral("refusal")));
    return QStringLiteral("(function () {"
                          "  var probe = QwAutomerge.create(null);"
                          "  var proto = Object.getPrototypeOf(probe);"
                          "  probe.free();"
                          "  function arm(owner, name, kind) {"
                          "    var original = owner[name];"
                          "    if (typeof original !== 'function') throw new Error('No function ' + name + ' to arm.');"
                          "    owner[name] = function () {"
                          "      owner[name] = original;"
                          "      if (kind === 'trap') throw new WebAssembly.RuntimeError('unreachable executed');"
                          "      var error = new Error(kind === 'panic' ? 'panicked, as a test asked' : 'refused, as a "
                          "test asked');"
                          "      if (kind === 'panic') error.name = 'PanicError';"
                          "      throw error;"
                          "    };"
                          "  }"
                          "  %1"
                          "})();")
        .arg(arms.join(u' '));
}

// Arms the faults in the host of `document` (on its thread); the message of the engine's failure, or
// an empty text.
inline QString arm(AutomergeDocument& document, const QList<Fault>& faults)
{
    // An engine that runs the package natively arms its methods by name; a JavaScript engine runs a script.
    AutomergeEngine& engine = document.host()->engine();
    auto probe = engine.call(nullptr, QStringLiteral("QwEngine.armFault"), {JSONValue(), JSONValue()},
                             AutomergeEngineAnswer::Nothing);
    if (probe || probe.error().kind == JavaScriptError::Kind::Conversion) {
        for (const Fault& fault : faults) {
            const QString kind = fault.kind == Kind::trap ? QStringLiteral("trap")
                : fault.kind == Kind::panic               ? QStringLiteral("panic")
                                                          : QStringLiteral("refusal");
            auto armed = engine.call(nullptr, QStringLiteral("QwEngine.armFault"),
                                     {JSONValue(fault.function), JSONValue(kind)}, AutomergeEngineAnswer::Nothing);
            if (!armed)
                return armed.error().message;
        }
        return QString();
    }
    auto armed = engine.evaluate(script(faults), QStringLiteral("faults.js"), AutomergeEngineAnswer::Nothing);
    return armed ? QString() : (armed.error().message.isEmpty() ? QStringLiteral("not armed") : armed.error().message);
}

} // namespace AutomergeFaults
