#pragma once

#include "automerge/AutomergeHeads.h"
#include "model/ScreenplayElement.h"
#include "model/ScreenplayElementList.h"
#include "platform/JSONValue.h"
#include "shared/engine/NativeMembershipEdit.h"
#include "shared/model/NativeDocumentFields.h"
#include "shared/model/NativeSharedUndoStep.h"
#include "shared/model/NativeStrandedDrafts.h"
#include "shared/model/SharedText.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <variant>

// One thing the editing adapters, the session or the stranded-draft import ask the engine to write.
struct NativeSharedEdit {
    // The element list the editor showed (`before`, rendered at `at`) turned into `after`.
    struct Elements {
        ScreenplayElementList before;
        ScreenplayElementList after;
        AutomergeHeads at;
        std::optional<NativeTextPlacement> placement;
        bool inUndo = false;
    };
    struct Fields {
        NativeDocumentFields before;
        NativeDocumentFields after;
    };
    struct Undo {
        QList<NativeSharedUndoLine> lines;
    };
    // Like Elements, at the document's current heads; `shadows` anchor text typed earlier.
    struct ElementsHere {
        ScreenplayElementList before;
        ScreenplayElementList after;
        std::optional<AutomergeHeads> placedFrom;
        QMap<qint64, NativeTextShadow> shadows;
        bool inUndo = false;
    };
    struct ResolveCollision {
        qint64 elementId = 0;
        QString text;
    };
    struct AcknowledgeRestored {
        qint64 elementId = 0;
    };
    struct Membership {
        NativeMembershipEdit edit;
    };
    struct StrandedImport {
        NativeStrandedStep step;
    };
    struct Board {
        JSONArray before;
        JSONArray after;
        std::optional<AutomergeHeads> at;
        bool inUndo = false;
    };
    struct AcknowledgeRestoredCard {
        QString key;
    };

    std::variant<Elements, Fields, Undo, ElementsHere, ResolveCollision, AcknowledgeRestored, Membership,
                 StrandedImport, Board, AcknowledgeRestoredCard>
        value;
};
