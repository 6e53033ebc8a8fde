#pragma once

#include "automerge/AutomergeDocument.h"
#include "model/QuirewellDocumentModel.h"
#include "shared/model/SharedModelError.h"

#include <QList>
#include <QString>

#include <optional>

// A script's five document-level fields as one value.
struct NativeDocumentFields {
    QString title;
    JSONValue titlePage;
    std::optional<JSONValue> settings;
    QList<ScreenplayScriptNote> notes;
    std::optional<JSONValue> scriptAssist;

    NativeDocumentFields() = default;
    explicit NativeDocumentFields(const QuirewellDocumentModel& model);

    // The notes as one object under their typed keys; notes without a usable id are left out.
    static JSONObject keyedNotes(const QList<ScreenplayScriptNote>& notes);

    friend bool operator==(const NativeDocumentFields& a, const NativeDocumentFields& b);
};

namespace NativeDocumentFieldEdits {
// Writes the change from `before` to `after` into the document, key by key, texts by one splice. Only
// the title-page image keys, the listed settings and scene colours, and note keys are ever deleted.
SharedResult<void> apply(AutomergeDocument& doc, const NativeDocumentFields& before, const NativeDocumentFields& after);
} // namespace NativeDocumentFieldEdits
