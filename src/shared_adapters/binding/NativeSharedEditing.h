#pragma once

#include "automerge/AutomergeHeads.h"
#include "platform/JSONValue.h"
#include "shared/engine/NativeSharedEdit.h"
#include "shared/engine/NativeSharedEditResult.h"
#include "shared/engine/NativeSharedEngineError.h"
#include "shared/engine/NativeSharedEngineEvent.h"
#include "shared/model/NativeDocumentFields.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "shared/model/SharedModelError.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

// How a shared script's editing adapters reach its engine (the session implements it). Main thread:
// every operation is called there and answers there; event handlers run there too.
class NativeSharedEditing {
public:
    using Outcome = std::expected<NativeSharedEditResult, NativeSharedEditFailure>;
    using Handler = std::function<void(const NativeSharedEngineEvent&)>;
    // What the document shows now: every shown line and the heads it was read at.
    struct Shown {
        AutomergeHeads heads;
        QList<NativeVisibleElement> elements;
    };

    virtual ~NativeSharedEditing() = default;

    virtual QCoro::Task<Outcome> edit(NativeSharedEdit edit) = 0;
    // The document's fields; none when it cannot be read or was removed.
    virtual QCoro::Task<SharedResult<std::optional<NativeDocumentFields>>> documentFields() = 0;
    // Each card as the board shows it, none for a missing card.
    virtual QCoro::Task<SharedResult<QMap<QString, std::optional<JSONObject>>>> boardCards(QSet<QString> keys) = 0;
    virtual QCoro::Task<Shown> shown() = 0;
    // Handlers hear every engine event, in the order they subscribed; the answer unsubscribes.
    virtual std::function<void()> subscribe(Handler handler) = 0;
};
