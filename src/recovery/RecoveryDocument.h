#pragma once

#include "model/QuirewellDocumentModel.h"

#include <QString>

#include <functional>
#include <memory>

// An open script document as the recovery area sees it: the Earlier Versions window and the recovery
// coordinator read it and put content back into it. The application implements it over its document
// object; this area holds it weakly (std::weak_ptr) and does nothing once it has gone. Main thread only.
class RecoveryDocument {
public:
    virtual ~RecoveryDocument() = default;

    virtual QuirewellDocumentModel model() const = 0;
    // Whether the document has unsaved changes.
    virtual bool isEdited() const = 0;
    // Whether the script accepts edits now (false while it is frozen for sharing).
    virtual bool canEdit() const = 0;
    // The file's name without its extension, else the script's title.
    virtual QString versionTitle() const = 0;
    virtual QString displayName() const = 0;
    // The script's file; empty for an untitled script.
    virtual QString filePath() const = 0;
    // Whether the script is sealed everywhere else on this computer (a private cloud script), so that its
    // versions are kept sealed too.
    virtual bool keepsCopiesSealed() const = 0;

    // Replaces the script's content by `model` as one undoable step named `actionName`; the document keeps
    // its own id and creation time, and the file is not written. Answers whether the document now holds
    // that content: false when it refused it (a shared script, or one that takes no edits now), true also
    // when the content was already equal.
    virtual bool restoreContent(const QuirewellDocumentModel& model, const QString& actionName) = 0;
    // Brings the document's windows to the front.
    virtual void showWindows() = 0;
    // Closes the document's Earlier Versions window and lets its model go.
    virtual void closeEarlierVersionsWindow() = 0;
};

// The document controller as the recovery area uses it. Main thread only.
class RecoveryDocumentOpening {
public:
    using Opened = std::function<void(std::shared_ptr<RecoveryDocument>)>;

    virtual ~RecoveryDocumentOpening() = default;

    // Opens the script file at `path` and shows it, or finds it already open; `done` gets nothing when the
    // file could not be opened or is not a script.
    virtual void openFile(const QString& path, Opened done) = 0;
    // A new untitled script holding `model`, named `displayName`, shown and marked as having unsaved
    // changes.
    virtual std::shared_ptr<RecoveryDocument> openUntitled(const QuirewellDocumentModel& model,
                                                           const QString& displayName) = 0;
};
