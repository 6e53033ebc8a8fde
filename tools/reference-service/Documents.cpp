/*
 * Answers a signed-in user's calls on private scripts and folders, each kept as a JSON row in the
 * store. A call's values are checked first; then the row is fetched, compared with what the call
 * expects, rewritten and put back, and most changes are announced through m_live after the write.
 * Saves turn scripts from the clear into the sealed form, and finalize() closes that change once
 * hasPlaintext() finds nothing left. The functions under "test control" take the user id from the
 * request itself and write rows directly, to set up and inspect the states the routed calls meet.
 */
#include "Documents.h"

#include "Auth.h"
#include "Encryption.h"
#include "Live.h"
#include "Requests.h"
#include "Router.h"
#include "ServiceClock.h"
#include "Store.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace {

// Rows as they stand now, one per script and one per folder, overwritten by each change. Older
// states of a script live under kVersion alone.
const QString kDocument = QStringLiteral("document");
const QString kFolder = QStringLiteral("folder");
// Each accepted version of a script, under "<id>\n<revision>".
const QString kVersion = QStringLiteral("document-version");
// Members of a row the service keeps for itself and never answers.
// "createdAt" is the listing's alone.
const char* const privateMembers[] = {"mutationId", "shared", "createdAt"};

// Key wraps, sealed metadata, sealed names and their index.
constexpr qsizetype maxText = 64 * 1024;
// A sealed script's content: a bound on what one request may store.
constexpr qsizetype maxContent = 32 * 1024 * 1024;
// Revisions travel as JSON numbers; beyond 2^53 they would no longer be whole.
constexpr double maxRevision = 9007199254740991.0;

// Missing, not text, empty and too long all give nothing, so callers need one test. The limit
// counts QString's UTF-16 units, not bytes: with the default, a text of 65536 units passes and one
// of 65537 doesn't.
std::optional<QString> text(const QJsonObject& object, const char* key, qsizetype limit = maxText)
{
    const QJsonValue value = object.value(k(key));
    if (!value.isString() || value.toString().isEmpty() || value.toString().size() > limit)
        return std::nullopt;
    return value.toString();
}

// 3 and 3.0 give 3 and 0 gives 0, while 3.5, -1, null and the text "3" give nothing.
std::optional<qint64> wholeNumber(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(k(key));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range test has to come before the cast below, since converting a double that doesn't fit
    // into qint64 is undefined behaviour.
    if (std::trunc(number) != number || number < 0 || number > maxRevision)
        return std::nullopt;
    return qint64(number);
}

// The sealed members of a save or a move; nothing when one is missing or out of bounds.
std::optional<QJsonObject> sealedMembers(const QJsonObject& body)
{
    // All four are required together, so a row can't end up with a new key wrap beside content
    // sealed under a former one.
    const auto encVersion = wholeNumber(body, "encVersion");
    const auto wrappedDek = text(body, "wrappedDek");
    const auto contentCt = text(body, "contentCt", maxContent);
    const auto metaCt = text(body, "metaCt");
    if (!encVersion || !wrappedDek || !contentCt || !metaCt)
        return std::nullopt;
    // Built from the checked members alone: whatever else the body carries doesn't get into the
    // stored row this way.
    return QJsonObject{{k("encVersion"), double(*encVersion)},
                       {k("wrappedDek"), *wrappedDek},
                       {k("contentCt"), *contentCt},
                       {k("metaCt"), *metaCt}};
}

bool isSealed(const QJsonObject& row)
{
    // Either member is enough. A row that has lost one of the two still counts as sealed and isn't
    // taken for a script in the clear by save() or hasPlaintext().
    return row.contains(k("contentCt")) || row.contains(k("encVersion"));
}

// A listing row: everything but the script's content.
QJsonObject listed(const QJsonObject& row)
{
    QJsonObject shown;
    // A list of what may be shown, so the content stays out in both forms: "contentCt" and the
    // plaintext "document". A member the row lacks is left out, not sent as null.
    for (const char* key : {"id", "folderId", "revision", "encVersion", "wrappedDek", "metaCt", "archivedAt"}) {
        if (row.contains(k(key)))
            shown.insert(k(key), row.value(k(key)));
    }
    // Rows seeded without times (as older clients left them) list with the epoch.
    const QString epoch = QStringLiteral("1970-01-01T00:00:00.000Z");
    shown.insert(k("createdAt"), row.value(k("createdAt")).toString(epoch));
    // Taken from "syncedAt", which only a sealed save writes; archiving a script or moving it to a
    // folder leaves this time as it was.
    shown.insert(k("updatedAt"), row.value(k("syncedAt")).toString(epoch));
    return shown;
}

QJsonObject listedFolder(const QJsonObject& folder)
{
    QJsonObject shown{{k("id"), folder.value(k("id"))}};
    if (folder.contains(k("updatedAt")))
        shown.insert(k("updatedAt"), folder.value(k("updatedAt")));
    // One name is answered, the sealed one if there is one. "nameIdx" is kept for comparing names
    // in the service and isn't listed.
    if (folder.contains(k("nameCt")))
        shown.insert(k("nameCt"), folder.value(k("nameCt")));
    else
        shown.insert(k("name"), folder.value(k("name")));
    return shown;
}

// The row as it stands after a sealed save: the same script, its content replaced by the sealed form.
QJsonObject sealedRow(const QJsonObject& former, const QString& id, qint64 revision, const QJsonObject& sealed)
{
    // Starts from the sealed members, not from the former row, so a plaintext "document" doesn't
    // survive beside its sealed form. Only the folder is carried over here; save() puts back the
    // archive members and the times itself.
    QJsonObject row = sealed;
    row.insert(k("id"), id);
    row.insert(k("revision"), double(revision));
    if (former.value(k("folderId")).isString())
        row.insert(k("folderId"), former.value(k("folderId")));
    return row;
}

// A private call on a script that has become a shared script.
Answer documentShared()
{
    return Answer::error(410, QStringLiteral("document_shared"), QStringLiteral("This script is shared now."));
}

// Shared by save() and reidentify(), so both refuse a stale base with the same code and message.
Answer revisionConflict()
{
    return conflict("revision_conflict", QStringLiteral("The script has changed since that revision."));
}

} // namespace

Documents::Documents(Store& store, const ServiceClock& clock, Auth& auth, Encryption& encryption, Live& live)
    : m_store(store)
    , m_clock(clock)
    , m_auth(auth)
    , m_encryption(encryption)
    , m_live(live)
{}

void Documents::user(Router& router, const QByteArray& method, const QString& path, Handler handler)
{
    // Handlers receive the user id as an argument and pass it on to the store. None of the routed
    // methods takes it from the body.
    m_auth.addSignedIn(router, method, path, std::move(handler));
}

// The handlers capture this, so the object has to live as long as the router may call them.
void Documents::addRoutes(Router& router)
{
    using Args = const QStringList&;
    user(router, "GET", QStringLiteral("/api/documents"),
         [this](const Call&, Args, const QString& userId) { return library(userId); });
    user(router, "GET", QStringLiteral("/api/documents/{}"),
         [this](const Call&, Args args, const QString& userId) { return document(userId, args.first()); });
    user(router, "PUT", QStringLiteral("/api/documents/{}"),
         [this](const Call& call, Args args, const QString& userId) { return save(call, userId, args.first()); });
    user(router, "GET", QStringLiteral("/api/documents/{}/revision"),
         [this](const Call&, Args args, const QString& userId) { return revision(userId, args.first()); });
    user(router, "PATCH", QStringLiteral("/api/documents/{}"),
         [this](const Call& call, Args args, const QString& userId) {
             // Two calls share this path, and the presence of "folderId" decides between them,
             // even when it is null: {"folderId": null} takes the script out of its folder,
             // {"archived": true} archives it. With both members sent, only the move is done.
             return bodyOf(call).contains(k("folderId")) ? moveToFolder(call, userId, args.first())
                                                         : archive(call, userId, args.first());
         });
    user(router, "POST", QStringLiteral("/api/documents/{}/reidentify"),
         [this](const Call& call, Args args, const QString& userId) { return reidentify(call, userId, args.first()); });
    user(router, "POST", QStringLiteral("/api/folders"),
         [this](const Call& call, Args, const QString& userId) { return createFolder(call, userId); });
    user(router, "PATCH", QStringLiteral("/api/folders/{}"),
         [this](const Call& call, Args args, const QString& userId) { return saveFolder(call, userId, args.first()); });
    user(router, "DELETE", QStringLiteral("/api/folders/{}"),
         [this](const Call&, Args args, const QString& userId) { return deleteFolder(userId, args.first()); });
    user(router, "POST", QStringLiteral("/api/encryption/finalize"),
         [this](const Call&, Args, const QString& userId) { return finalize(userId); });
}

Answer Documents::library(const QString& userId)
{
    QJsonArray documents;
    for (const QJsonObject& row : m_store.records(kDocument, userId)) {
        // A script that became shared is listed as shared only.
        if (!row.value(k("shared")).toBool())
            documents.append(listed(row));
    }
    QJsonArray folders;
    for (const QJsonObject& folder : m_store.records(kFolder, userId))
        folders.append(listedFolder(folder));
    return Answer::json(200,
                        QJsonObject{{k("library"), QJsonObject{{k("documents"), documents}, {k("folders"), folders}}}});
}

Answer Documents::document(const QString& userId, const QString& id)
{
    // An unknown id gives 404 and a shared script 410, so a client can tell a script that is gone
    // from one that lives on elsewhere. The answer holds the whole row with its content, unlike
    // the listing.
    const auto row = m_store.record(kDocument, userId, id);
    if (!row)
        return notFound(QStringLiteral("No such script."));
    if (row->value(k("shared")).toBool())
        return documentShared();
    return Answer::json(200, QJsonObject{{k("document"), shown(*row)}});
}

Answer Documents::save(const Call& call, const QString& userId, const QString& id)
{
    // Tested on the raw body, before any JSON is parsed. The size is that of the whole request,
    // with key wrap and metadata; a body of exactly the limit passes.
    if (m_maxDocumentBytes > 0 && call.body.size() > m_maxDocumentBytes)
        return Answer::error(413, QStringLiteral("document_too_large"), QStringLiteral("This script is too large."));
    const QJsonObject body = bodyOf(call);
    // True for an explicit null only. An absent member is undefined, not null, so it makes first
    // false, wholeNumber() finds nothing, and the call ends in 400 instead of creating a script by
    // accident.
    const bool first = body.value(k("baseRevision")).isNull();
    const auto baseRevision = wholeNumber(body, "baseRevision");
    const auto sealed = sealedMembers(body);
    const auto mutationId = text(body, "mutationId");
    if ((!first && !baseRevision) || !sealed || !mutationId)
        return badRequest(QStringLiteral("Send the base revision, a mutation id and the sealed script."));
    // From here on the stored row decides. A first save may find none, but a save with a base
    // needs one: a script that was given another id is answered 404 under its former id.
    const auto row = m_store.record(kDocument, userId, id);
    if (row && row->value(k("shared")).toBool())
        return documentShared();
    if (!row && !first)
        return notFound(QStringLiteral("No such script."));
    // Sealing an older script in the clear is how an account's encryption begins; anything else needs it.
    if ((!row || isSealed(*row)) && !m_encryption.isSetUp(userId))
        return conflict("encryption_not_set_up", QStringLiteral("Set up encryption before saving sealed scripts."));
    // No row counts as revision 0, so the new revision is current + 1 in both cases and a first
    // save is stored as revision 1.
    const qint64 current = row ? qint64(row->value(k("revision")).toDouble()) : 0;
    // The same save sent again (its answer was lost) lands once and is answered as it was.
    if (row && row->value(k("mutationId")).toString() == *mutationId && current == (first ? 1 : *baseRevision + 1))
        return Answer::json(200, QJsonObject{{k("document"), shown(*row)}});
    // Has to follow the test for a repeated save. Say base 4 was stored as revision 5 and the same
    // request comes again: 5 differs from 4 and would be refused here, but the test above has
    // already matched 5 with 4 + 1 and the mutation id. A first save on an id in use is a conflict
    // as well.
    if (row && (first || current != *baseRevision)) {
        Answer answer = revisionConflict();
        // The error is opened again to add the row as it stands, so the client has the newer
        // content at hand without another call.
        QJsonObject error = QJsonDocument::fromJson(answer.body).object();
        error.insert(k("document"), shown(*row));
        return Answer::json(409, error);
    }

    // The folder in the body counts for a first save only. Later saves keep the folder sealedRow()
    // carried over, and moveToFolder() is the way to change it.
    QJsonObject saved = sealedRow(row.value_or(QJsonObject()), id, current + 1, *sealed);
    if (first && body.value(k("folderId")).isString())
        saved.insert(k("folderId"), body.value(k("folderId")));
    // sealedRow() leaves these out; without this copy, saving an archived script would bring it
    // back from the archive.
    for (const char* kept : {"archived", "archivedAt"}) {
        if (row && row->contains(k(kept)))
            saved.insert(k(kept), row->value(k(kept)));
    }
    // Read once, so a new script's creation and update times are equal to the millisecond.
    const QString now = QDateTime::fromMSecsSinceEpoch(m_clock.nowMs(), Qt::UTC).toString(Qt::ISODateWithMs);
    saved.insert(k("syncedAt"), now);
    // A row without a creation time, such as a seeded one, gets the time of its first sealed save
    // and keeps it from then on.
    saved.insert(k("createdAt"), row ? row->value(k("createdAt")).toString(now) : now);
    // Replaces the id of the former save, so only the latest save can be recognised when it is
    // sent again.
    saved.insert(k("mutationId"), *mutationId);
    // The row and its version are written as one step, so the current revision isn't left without
    // an entry among the kept versions.
    m_store.begin();
    m_store.put(kDocument, userId, id, saved);
    keepVersion(userId, saved);
    m_store.commit();
    // Announced after the commit, so a client that fetches at once reads the new row. The library
    // as a whole is announced only for a script that wasn't there before.
    m_live.revision(userId, id, current + 1);
    if (!row)
        m_live.libraryChanged(userId);
    return Answer::json(200, QJsonObject{{k("document"), shown(saved)}});
}

Answer Documents::revision(const QString& userId, const QString& id)
{
    // Answers the number alone, which lets a client compare it with its own base without fetching
    // the content.
    const auto row = m_store.record(kDocument, userId, id);
    if (!row)
        return notFound(QStringLiteral("No such script."));
    if (row->value(k("shared")).toBool())
        return documentShared();
    return Answer::json(200, QJsonObject{{k("revision"), row->value(k("revision"))}});
}

Answer Documents::archive(const Call& call, const QString& userId, const QString& id)
{
    // Only a JSON boolean will do: a missing member, 1 or the text "true" is refused.
    const QJsonValue archived = bodyOf(call).value(k("archived"));
    if (!archived.isBool())
        return badRequest(QStringLiteral("Send {\"archived\": true} or false."));
    auto row = m_store.record(kDocument, userId, id);
    if (!row)
        return notFound(QStringLiteral("No such script."));
    if (row->value(k("shared")).toBool())
        return documentShared();
    // The revision stays the same and no version is kept. A client editing on base 7 can still
    // save on 7 after the script was archived.
    row->insert(k("archived"), archived);
    // The time is there only while the script is archived. Archiving it once more replaces the
    // time with the present one.
    if (archived.toBool())
        row->insert(k("archivedAt"),
                    QDateTime::fromMSecsSinceEpoch(m_clock.nowMs(), Qt::UTC).toString(Qt::ISODateWithMs));
    else
        row->remove(k("archivedAt"));
    m_store.put(kDocument, userId, id, *row);
    m_live.libraryChanged(userId);
    return Answer::json(200, QJsonObject{{k("document"), shown(*row)}});
}

QJsonObject Documents::shown(const QJsonObject& row)
{
    // Works on a copy: the stored row has to keep its mutation id, or save() couldn't recognise a
    // repeated request.
    QJsonObject answer = row;
    for (const char* name : privateMembers)
        answer.remove(k(name));
    return answer;
}

void Documents::keepVersion(const QString& userId, const QJsonObject& row)
{
    // Script "abc" at revision 5 is kept under "abc\n5", so versions of a script don't overwrite
    // each other. The cast to qint64 matters for large numbers: QString::number() of the double
    // 1000000 would give "1e+06".
    const QString key = row.value(k("id")).toString() + QLatin1Char('\n')
        + QString::number(qint64(row.value(k("revision")).toDouble()));
    m_store.put(kVersion, userId, key, shown(row));
}

Answer Documents::reidentify(const Call& call, const QString& userId, const QString& id)
{
    // Gives a script a new id together with newly sealed content. The body needs a base revision
    // that is a number; null, which starts a script in save(), is refused here.
    const QJsonObject body = bodyOf(call);
    const auto newId = text(body, "newId");
    const auto baseRevision = wholeNumber(body, "baseRevision");
    const auto sealed = sealedMembers(body);
    if (!newId || !baseRevision || !sealed)
        return badRequest(QStringLiteral("Send the new id, the base revision and the sealed script."));
    const auto row = m_store.record(kDocument, userId, id);
    if (!row)
        return notFound(QStringLiteral("No such script."));
    // The base has to be the stored revision exactly. Content sealed from an older one would
    // replace work saved since.
    if (qint64(row->value(k("revision")).toDouble()) != *baseRevision)
        return revisionConflict();
    // The script's own id counts as taken too. The lookup covers this user's scripts.
    if (*newId == id || m_store.record(kDocument, userId, *newId))
        return conflict("id_taken", QStringLiteral("Another script has that id."));
    // The count goes on under the new id: a script at revision 3 becomes revision 4, and the next
    // save names 4 as its base.
    const QJsonObject moved = sealedRow(*row, *newId, *baseRevision + 1, *sealed);
    // Removing the old row and writing the new one belong together. If only the removal were kept,
    // the script would be gone.
    m_store.begin();
    m_store.remove(kDocument, userId, id);
    m_store.put(kDocument, userId, *newId, moved);
    m_store.commit();
    return Answer::json(200, QJsonObject{{k("document"), listed(moved)}});
}

Answer Documents::saveFolder(const Call& call, const QString& userId, const QString& id)
{
    const QJsonObject body = bodyOf(call);
    const auto nameCt = text(body, "nameCt");
    const auto nameIdx = text(body, "nameIdx");
    if (!nameCt || !nameIdx)
        return badRequest(QStringLiteral("Send the sealed name and its index."));
    auto folder = m_store.record(kFolder, userId, id);
    if (!folder)
        return notFound(QStringLiteral("No such folder."));
    // Lets a client that is sealing old names say it expects a readable one. If another device has
    // sealed the name meanwhile, the call ends in 409 and that name stays; without
    // "expectPlaintext" a sealed name is simply replaced.
    if (body.value(k("expectPlaintext")).toBool() && folder->contains(k("nameCt")))
        return conflict("folder_already_private", QStringLiteral("This folder's name is private already."));
    // The folder itself is skipped, so sealing the same name anew, with the same index, is no
    // clash. A folder still in the clear has no index and can't clash either.
    for (const QJsonObject& other : m_store.records(kFolder, userId)) {
        if (other.value(k("id")).toString() != id && other.value(k("nameIdx")).toString() == *nameIdx)
            return conflict("folder_name_taken", QStringLiteral("Another folder has that name."));
    }
    // The readable name has to go when the sealed one comes, or it would stay in the store beside
    // it.
    folder->remove(k("name"));
    folder->insert(k("nameCt"), *nameCt);
    folder->insert(k("nameIdx"), *nameIdx);
    folder->insert(k("updatedAt"),
                   QDateTime::fromMSecsSinceEpoch(m_clock.nowMs(), Qt::UTC).toString(Qt::ISODateWithMs));
    m_store.put(kFolder, userId, id, *folder);
    m_live.libraryChanged(userId);
    return Answer::json(200, QJsonObject{{k("folder"), listedFolder(*folder)}});
}

Answer Documents::createFolder(const Call& call, const QString& userId)
{
    const QJsonObject body = bodyOf(call);
    const auto id = text(body, "id");
    const auto nameCt = text(body, "nameCt");
    const auto nameIdx = text(body, "nameIdx");
    if (!id || !nameCt || !nameIdx)
        return badRequest(QStringLiteral("Send the folder's id, its sealed name and the name's index."));
    // Folders made here are sealed from the start, so the account has to exist first. The seeded
    // ones are the only source of plaintext names in this class.
    if (!m_encryption.isSetUp(userId))
        return conflict("encryption_not_set_up", QStringLiteral("Set up encryption before naming folders."));
    // Names are sealed, so equal indexes stand for equal names. Both tests run on each folder in
    // turn, before anything is written.
    for (const QJsonObject& other : m_store.records(kFolder, userId)) {
        if (other.value(k("id")).toString() == *id)
            return conflict("folder_exists", QStringLiteral("A folder with that id exists."));
        if (other.value(k("nameIdx")).toString() == *nameIdx)
            return conflict("folder_name_taken", QStringLiteral("Another folder has that name."));
    }
    const QJsonObject folder{
        {k("id"), *id},
        {k("nameCt"), *nameCt},
        {k("nameIdx"), *nameIdx},
        {k("updatedAt"), QDateTime::fromMSecsSinceEpoch(m_clock.nowMs(), Qt::UTC).toString(Qt::ISODateWithMs)}};
    m_store.put(kFolder, userId, *id, folder);
    m_live.libraryChanged(userId);
    return Answer::json(201, QJsonObject{{k("folder"), listedFolder(folder)}});
}

Answer Documents::deleteFolder(const QString& userId, const QString& id)
{
    if (!m_store.record(kFolder, userId, id))
        return notFound(QStringLiteral("No such folder."));
    // Freeing the scripts and removing the folder are one step, so no script is left naming a
    // folder that is gone.
    m_store.begin();
    // Its scripts stay, in no folder.
    for (QJsonObject row : m_store.records(kDocument, userId)) {
        if (row.value(k("folderId")).toString() != id)
            continue;
        // Only the link to the folder is dropped. Revision and content stay, so saves under way on
        // these scripts keep their base.
        row.remove(k("folderId"));
        m_store.put(kDocument, userId, row.value(k("id")).toString(), row);
    }
    m_store.remove(kFolder, userId, id);
    m_store.commit();
    m_live.libraryChanged(userId);
    return Answer::noContent();
}

Answer Documents::moveToFolder(const Call& call, const QString& userId, const QString& id)
{
    const QJsonValue folderId = bodyOf(call).value(k("folderId"));
    // Null means "no folder" and is the one way to say so; an empty text is refused.
    if (!folderId.isNull() && (!folderId.isString() || folderId.toString().isEmpty()))
        return badRequest(QStringLiteral("Send {\"folderId\": a folder's id or null}."));
    auto row = m_store.record(kDocument, userId, id);
    if (!row)
        return notFound(QStringLiteral("No such script."));
    if (row->value(k("shared")).toBool())
        return documentShared();
    // Looked up before the row is changed, so a script isn't put into a folder this user doesn't
    // have.
    if (folderId.isString() && !m_store.record(kFolder, userId, folderId.toString()))
        return notFound(QStringLiteral("No such folder."));
    if (folderId.isString())
        row->insert(k("folderId"), folderId);
    else
        row->remove(k("folderId"));
    // As with archiving, the revision isn't raised: a move doesn't make another device's pending
    // save a conflict.
    m_store.put(kDocument, userId, id, *row);
    m_live.libraryChanged(userId);
    return Answer::json(200, QJsonObject{{k("document"), shown(*row)}});
}

bool Documents::hasPlaintext(const QString& userId)
{
    // One readable script or folder name is enough for true. Scripts are judged by isSealed(),
    // folders by having "nameCt".
    for (const QJsonObject& row : m_store.records(kDocument, userId)) {
        if (!isSealed(row))
            return true;
    }
    for (const QJsonObject& folder : m_store.records(kFolder, userId)) {
        if (!folder.contains(k("nameCt")))
            return true;
    }
    return false;
}

Answer Documents::finalize(const QString& userId)
{
    // Asked before the state is changed, so an account isn't marked encrypted while something is
    // readable. An empty library passes, and finalizing a second time is answered 200 again.
    if (hasPlaintext(userId))
        return conflict("plaintext_remaining", QStringLiteral("Some scripts or folder names are still readable."));
    if (!m_encryption.finish(userId))
        return conflict("not_enrolled", QStringLiteral("Encryption isn't set up for this account."));
    return Answer::json(200, QJsonObject{{k("state"), k("encrypted")}});
}

// ---- test control -------------------------------------------------------------------------------------

Answer Documents::seedDocument(const QJsonObject& request)
{
    const QString userId = request.value(k("userId")).toString();
    const auto id = text(request, "id");
    const QJsonValue script = request.value(k("document"));
    const QJsonValue revision = request.value(k("revision"));
    // The revision may be absent, and is 1 then. If it is sent it must be a whole number: null or
    // 2.5 is refused.
    if (userId.isEmpty() || !id || !script.isObject() || !(revision.isUndefined() || wholeNumber(request, "revision")))
        return badRequest(QStringLiteral("Send the user id, the script's id and its JSON object."));
    // Has neither "contentCt" nor "encVersion", so it counts as plaintext. It has no times, so it
    // lists with the epoch, and no version is kept of it.
    QJsonObject row{
        {k("id"), *id}, {k("document"), script}, {k("revision"), revision.isUndefined() ? 1.0 : revision.toDouble()}};
    // Optional: a folder id that isn't usable text is left out without an error.
    if (const auto folderId = text(request, "folderId"))
        row.insert(k("folderId"), *folderId);
    m_store.put(kDocument, userId, *id, row);
    return Answer::json(201, QJsonObject{{k("document"), listed(row)}});
}

Answer Documents::seedFolder(const QJsonObject& request)
{
    const QString userId = request.value(k("userId")).toString();
    const auto id = text(request, "id");
    // The name only has to be text. The folder gets no "nameCt", so finalize() answers 409 until
    // saveFolder() has sealed it.
    if (userId.isEmpty() || !id || !request.value(k("name")).isString())
        return badRequest(QStringLiteral("Send the user id, the folder's id and its name."));
    const QJsonObject folder{{k("id"), *id}, {k("name"), request.value(k("name"))}};
    m_store.put(kFolder, userId, *id, folder);
    return Answer::json(201, QJsonObject{{k("folder"), folder}});
}

Answer Documents::alter(const QJsonObject& request)
{
    const QString userId = request.value(k("userId")).toString();
    const QString id = request.value(k("id")).toString();
    const QString collection = request.value(k("collection")).toString();
    // Only these two collections can be altered; kept versions can't be reached from here.
    const QString kind = collection == QLatin1String("folders") ? kFolder
        : collection == QLatin1String("documents")              ? kDocument
                                                                : QString();
    if (kind.isEmpty())
        return badRequest(QStringLiteral("The collection is \"documents\" or \"folders\"."));
    auto row = m_store.record(kind, userId, id);
    if (!row)
        return notFound(QStringLiteral("No such row."));
    // "id" is passed over here and below: the row is stored under it, and other methods read it
    // from the row to find or skip that row. Removal comes second, so a name in both lists ends up
    // removed.
    const QJsonObject set = request.value(k("set")).toObject();
    for (auto it = set.begin(); it != set.end(); ++it) {
        if (it.key() != QLatin1String("id"))
            row->insert(it.key(), it.value());
    }
    for (const QJsonValue name : request.value(k("remove")).toArray()) {
        if (name.toString() != QLatin1String("id"))
            row->remove(name.toString());
    }
    m_store.put(kind, userId, id, *row);
    return Answer::json(200, QJsonObject{{k("row"), *row}});
}

Answer Documents::markShared(const QJsonObject& request)
{
    const QString userId = request.value(k("userId")).toString();
    const QString id = request.value(k("id")).toString();
    auto row = m_store.record(kDocument, userId, id);
    if (!row)
        return notFound(QStringLiteral("No such script."));
    // Anything but an explicit false marks the script, a missing member included. False takes the
    // mark away, and the private calls work again.
    if (request.value(k("shared")).toBool(true))
        row->insert(k("shared"), true);
    else
        row->remove(k("shared"));
    m_store.put(kDocument, userId, id, *row);
    return Answer::noContent();
}

Answer Documents::revisions(const QJsonObject& request)
{
    const QString userId = request.value(k("userId")).toString();
    const QString prefix = request.value(k("id")).toString() + QLatin1Char('\n');
    QList<QJsonObject> kept;
    for (const QJsonObject& version : m_store.records(kVersion, userId)) {
        // Compares the whole id, so the versions of "ab" don't turn up among those of "a".
        if (version.value(k("id")).toString() + QLatin1Char('\n') == prefix)
            kept.append(version);
    }
    // Sorted by number, not by the stored key: as text, revision 10 would come before revision 9.
    std::ranges::sort(kept, {}, [](const QJsonObject& version) { return version.value(k("revision")).toDouble(); });
    QJsonArray list;
    for (const QJsonObject& version : kept)
        list.append(version);
    return Answer::json(200, QJsonObject{{k("revisions"), list}});
}
