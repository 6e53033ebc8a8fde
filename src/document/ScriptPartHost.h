#pragma once

#include "document/SaveOperation.h"
#include "document/ScriptChange.h"
#include "model/ScreenplayDocumentError.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

class QObject;
class ScreenplayDocument;
class ScriptNotices;
class ScriptStorage;
struct QuirewellDocumentModel;
struct QuirewellLineageEntry;
struct ScreenplayDocumentServices;

// What the parts of one open script (its cards, title page, settings, id and Save commands) read and do
// through their document. The document implements it; a part reaches nothing of the document past it, so
// the parts stand beneath the document and every change of the content still passes the document's apply
// and publish.
class ScriptPartHost {
public:
    // The QObject the script's work runs in the context of; it lives as long as the parts.
    virtual QObject* scriptContext() = 0;
    virtual const QuirewellDocumentModel& scriptModel() const = 0;
    // Where the script lives, which decides card changes, undo, ids and limits.
    virtual ScriptStorage& scriptStorage() const = 0;
    virtual const ScreenplayDocumentServices& services() const = 0;
    virtual ScriptNotices& notices() = 0;
    // Whether the writer may change the script's content now.
    virtual bool mayEditContent() const = 0;

    // Where an edit being made comes from: the writer, or an undo or redo replaying it.
    virtual ScriptChange::Origin editOrigin() const = 0;
    // A local edit of one part of the content: applied, stamped and counted, with its undo step unless the
    // storage keeps that part's undo, told to the views and the storage.
    virtual void editField(const ScriptChange& change, std::function<void()> undo, std::function<void()> redo) = 0;
    // A change applied and told to the views, unstamped and uncounted and with no undo step (a shared
    // board's step as it is made or replayed).
    virtual void showEdit(ScriptChange change) = 0;
    // One step of the script's undo history, standing in the history's present state (a shared board step).
    virtual void addUndoStep(std::function<void()> undo, std::function<void()> redo) = 0;

    // The script's id and lineage: no change of its content, each told as a change of its state.
    virtual void setScriptID(const QString& id) = 0;
    virtual void setScriptLineage(std::optional<QList<QuirewellLineageEntry>> lineage) = 0;

    virtual QString filePath() const = 0;
    virtual QString fileType() const = 0;
    virtual bool isEdited() const = 0;
    virtual QCoro::Task<std::expected<void, ScreenplayDocumentError>> save(QString path, QString typeName,
                                                                           SaveOperation operation) = 0;
    // The document the writer's questions are about: the prompts show them on its window.
    virtual ScreenplayDocument& askedAbout() = 0;

protected:
    ~ScriptPartHost() = default;
};
