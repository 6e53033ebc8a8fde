/*
 * Encrypts what is still readable in the cloud library: folder names first, then scripts one by
 * one, and finally asks the service to finalize. Each item is sealed here, opened again and
 * compared before it is sent, then read back from the service and compared once more. encrypt()
 * handles one script up to its save and hands over to readBack(), which may repair it once. Any
 * error ends the run, so finalizing is reached only when no step before it failed. Failures that
 * may leave a script in doubt carry its original JSON, so that a copy can be kept.
 */
#include "service/encryption/NativeCloudEncryptionMigration.h"

#include "crypto/E2EEAccountKey.h"
#include "crypto/documents/NativeSealedFolderName.h"
#include "platform/JsonReader.h"
#include "errors/NativeCloudError.h"
#include "service/encryption/NativeDocumentSealing.h"
#include "service/encryption/NativeMigrationAPI.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

using Kind = NativeEncryptionMigration::Failure::Kind;

// What a script's envelopes must open to, from the JSON fetched before sealing.
struct NativeCloudEncryptionMigration::Expected {
    // The JSON serves for resealing in readBack() and as the original in a failure. The content
    // and meta bytes are what opened envelopes are compared with.
    QByteArray json;
    QByteArray content;
    QByteArray meta;
    QString title;
};

// Lives in run()'s coroutine frame. The helpers take it by reference across their suspensions,
// which holds because run() awaits each of them before it returns; one started without being
// awaited could outlive it.
struct NativeCloudEncryptionMigration::Context {
    std::shared_ptr<const E2EEAccountKey> account;
    QString userId;
    std::shared_ptr<NativeMigrationAPI> api;
    QString token;
    std::function<bool()> isCancelled;

    // An absent callback means the run can't be cancelled.
    bool cancelled() const { return isCancelled && isCancelled(); }
};

namespace {

NativeAnyError migrationCancelled()
{
    return NativeAnyError(NativeCancellationError{});
}

// The service calls of one run: once the run is cancelled (the writer signed out, say) no request leaves
// with its token; each call fails as a cancelled request would. A request already under way ends as the
// network reports it.
class MigrationUntilCancelled final : public NativeMigrationAPI {
public:
    // Calls the callback without testing it, so it must not be empty; run() wraps the API only
    // when a callback was given.
    MigrationUntilCancelled(std::shared_ptr<NativeMigrationAPI> api, std::function<bool()> isCancelled)
        : m_api(std::move(api))
        , m_isCancelled(std::move(isCancelled))
    {}

    QCoro::Task<std::expected<NativeMigrationLibrary, NativeAnyError>> migrationLibrary(QString token) const override
    {
        if (m_isCancelled())
            co_return std::unexpected(migrationCancelled());
        co_return co_await m_api->migrationLibrary(std::move(token));
    }
    QCoro::Task<std::expected<std::optional<NativePlaintextCloudDocument>, NativeAnyError>>
    plaintextDocument(QString id, QString token) const override
    {
        if (m_isCancelled())
            co_return std::unexpected(migrationCancelled());
        co_return co_await m_api->plaintextDocument(std::move(id), std::move(token));
    }
    QCoro::Task<std::expected<std::optional<NativeStoredCloudDocument>, NativeAnyError>>
    storedDocument(QString id, QString token) const override
    {
        if (m_isCancelled())
            co_return std::unexpected(migrationCancelled());
        co_return co_await m_api->storedDocument(std::move(id), std::move(token));
    }
    QCoro::Task<std::expected<NativeMigrationSave, NativeAnyError>>
    saveDocument(QString id, qint64 baseRevision, NativeSealedDocument sealed, QString token) const override
    {
        if (m_isCancelled())
            co_return std::unexpected(migrationCancelled());
        co_return co_await m_api->saveDocument(std::move(id), baseRevision, std::move(sealed), std::move(token));
    }
    QCoro::Task<std::expected<NativeMigrationFolderSave, NativeAnyError>>
    saveFolderName(QString id, NativeSealedFolderName sealed, QString token) const override
    {
        if (m_isCancelled())
            co_return std::unexpected(migrationCancelled());
        co_return co_await m_api->saveFolderName(std::move(id), std::move(sealed), std::move(token));
    }
    QCoro::Task<std::expected<bool, NativeAnyError>> finalizeEncryption(QString token) const override
    {
        if (m_isCancelled())
            co_return std::unexpected(migrationCancelled());
        co_return co_await m_api->finalizeEncryption(std::move(token));
    }

private:
    std::shared_ptr<NativeMigrationAPI> m_api;
    std::function<bool()> m_isCancelled;
};

// An original is passed along only where the writer may need a copy of the script; text() also
// tells a folder failure from a script failure by its absence.
NativeAnyError stop(Kind kind, const std::optional<QByteArray>& original = {}, const QString& title = {})
{
    return NativeAnyError(NativeCloudEncryptionMigration::failure(kind, original, title));
}

std::expected<JSONObject, NativeAnyError> scriptObject(const QByteArray& json)
{
    auto parsed = JsonReader::read(json);
    if (!parsed)
        return std::unexpected(NativeAnyError(parsed.error()));
    // Valid JSON that is an array, a string or a number is refused here, since sealing works on an
    // object's fields.
    if (!parsed->is<JSONObject>())
        return std::unexpected(NativeAnyError(NativeCloudError::invalidResponse()));
    return std::move(*parsed->as<JSONObject>());
}

} // namespace

// The sealing step can be replaced through the constructor. Whatever it returns still has to pass
// opensAsExpected() before it is sent.
NativeCloudEncryptionMigration::NativeCloudEncryptionMigration(Seal seal)
    : m_seal(seal ? std::move(seal) : Seal(&NativeCloudEncryptionMigration::sealAsSaved))
{}

std::expected<NativeSealedDocument, NativeAnyError>
NativeCloudEncryptionMigration::sealAsSaved(const QByteArray& json, const QString& documentId, qint64 revision,
                                            const E2EEAccountKey& account, const QString& userId)
{
    auto script = scriptObject(json);
    if (!script)
        return std::unexpected(script.error());
    return NativeDocumentSealing::seal(*script, documentId, revision, account, userId);
}

std::optional<QString> NativeCloudEncryptionMigration::downloads()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return folder.isEmpty() ? std::nullopt : std::optional(folder);
}

// Builds the sentence shown for a failure. Where the copy went matters to readBack (for a script)
// and unchecked alone; the other kinds ignore it.
QString NativeCloudEncryptionMigration::text(const Failure& failure, const std::optional<QUrl>& keptAt)
{
    QString kept;
    if (!keptAt) {
        kept = u"Its copy couldn't be saved, so keep Quirewell open and contact support with the code below."_s;
    } else {
        // Both paths are cleaned before they are compared, so a trailing slash can't hide a match:
        // a copy at /home/a/Downloads/s.json gives /home/a/Downloads, which equals a Downloads
        // location written as /home/a/Downloads/.
        const QString folder = QDir::cleanPath(QFileInfo(keptAt->toLocalFile()).absolutePath());
        const std::optional<QString> downloadsFolder = downloads();
        if (downloadsFolder && QDir::cleanPath(*downloadsFolder) == folder)
            kept = u"A copy of it as it was is in your Downloads folder."_s;
        else
            kept = u"A copy of it as it was is in "_s + folder + u"."_s;
    }
    switch (failure.kind) {
    case Kind::readBack:
        // checkFolderNames() reports readBack without an original, while the script checks pass
        // one, so a missing original means a folder name.
        if (!failure.original)
            return u"A folder name didn't read back the way it was sent, so encrypting stopped. Your scripts weren't changed."_s;
        return u"A script didn't read back the way it was sent, so encrypting stopped. "_s + kept;
    case Kind::unchecked:
        return u"Encrypting stopped before a script could be checked. "_s + kept;
    case Kind::keptChanging:
        return u"A script kept changing while it was being encrypted. Try again in a moment."_s;
    case Kind::folderNameTaken:
        return u"A folder couldn't be encrypted. Rename it and try again."_s;
    case Kind::checkFailed:
        return u"A script didn't pass its check, so encrypting stopped. It wasn't sent, and it's unchanged."_s;
    }
    return {};
}

NativeEncryptionMigration::Failure
NativeCloudEncryptionMigration::failure(Failure::Kind kind, std::optional<QByteArray> original, QString title)
{
    Failure made{kind, std::move(original), std::move(title), {}};
    const std::optional<QString> downloadsFolder = downloads();
    // The description is written before any copy exists and assumes it will go to Downloads. The
    // file name x is a filler, as text() looks only at the folder. message() words it again once
    // the real place is known.
    made.description = text(
        made,
        downloadsFolder ? std::optional(QUrl::fromLocalFile(QDir(*downloadsFolder).filePath(u"x"_s))) : std::nullopt);
    return made;
}

QString NativeCloudEncryptionMigration::message(const Failure& failure, const std::optional<QUrl>& keptAt) const
{
    return text(failure, keptAt);
}

// Opens the envelopes for the given id and revision and compares content and meta byte for byte.
// Envelopes that don't open count as a mismatch, so callers needn't tell the two apart.
bool NativeCloudEncryptionMigration::opensAsExpected(const Context& context, const NativeSealedDocument& sealed,
                                                     const QString& id, qint64 revision, const Expected& expected) const
{
    const auto opened = sealed.open(revision, *context.account, context.userId, id);
    return opened && opened->content == expected.content && opened->meta == expected.meta;
}

QCoro::Task<std::expected<NativeEncryptionMigration::Outcome, NativeAnyError>>
NativeCloudEncryptionMigration::run(std::shared_ptr<const E2EEAccountKey> account, QString userId,
                                    std::shared_ptr<NativeMigrationAPI> api, QString token,
                                    std::function<void(Readable)> onStart, std::function<void(Progress)> onProgress,
                                    std::function<bool()> isCancelled)
{
    // The wrapper takes a copy of the callback, and this must come before the Context below moves
    // the callback away.
    if (isCancelled)
        api = std::make_shared<MigrationUntilCancelled>(std::move(api), isCancelled);
    const Context context{std::move(account), std::move(userId), std::move(api), std::move(token),
                          std::move(isCancelled)};
    auto listed = co_await context.api->migrationLibrary(context.token);
    if (!listed)
        co_return std::unexpected(std::move(listed.error()));
    // Items already encrypted are left out, so a run started after an interrupted one continues
    // with the remainder.
    QStringList documents;
    for (const NativeMigrationLibrary::Document& document : listed->documents) {
        if (!document.encrypted)
            documents.append(document.id);
    }
    QList<NativeMigrationLibrary::Folder> folders;
    for (const NativeMigrationLibrary::Folder& folder : listed->folders) {
        if (!folder.encrypted)
            folders.append(folder);
    }
    // Progress counts scripts only; folders are reported once, through onStart.
    const int total = int(documents.size());
    if (onStart)
        onStart({total, int(folders.size())});
    if (onProgress)
        onProgress({0, total});

    // For each folder saved in this run, every name tried for it up to the one accepted.
    // checkFolderNames() accepts any of them.
    QHash<QString, QStringList> recorded;
    for (const NativeMigrationLibrary::Folder& folder : folders) {
        if (context.cancelled())
            co_return std::unexpected(migrationCancelled());
        QString candidate = folder.name;
        QStringList tried;
        // A taken name gets a number: "Drafts" is followed by "Drafts 2", "Drafts 3", "Drafts 4"
        // and "Drafts 5". When the fifth name is refused too, attempts reaches 5 and the run
        // stops.
        for (int attempts = 0;;) {
            tried.append(candidate);
            const auto sealed = NativeSealedFolderName::seal(candidate, folder.id, *context.account, context.userId);
            // The sealed name is opened again before it is sent. A name that doesn't open compares
            // unequal to the candidate, so it stops the run as well.
            if (!sealed
                || NativeSealedFolderName::open(sealed->nameCt, folder.id, *context.account, context.userId)
                    != candidate)
                co_return std::unexpected(stop(Kind::checkFailed));
            auto saved = co_await context.api->saveFolderName(folder.id, *sealed, context.token);
            if (!saved)
                co_return std::unexpected(std::move(saved.error()));
            // Only a confirmed save is recorded for the later check. Any outcome other than saved
            // or nameTaken leaves the loop with nothing recorded, and the run goes on to the next
            // folder.
            if (*saved == NativeMigrationFolderSave::saved)
                recorded.insert(folder.id, tried);
            if (*saved != NativeMigrationFolderSave::nameTaken)
                break;
            if (++attempts == 5)
                co_return std::unexpected(stop(Kind::folderNameTaken));
            candidate = folder.name + u' ' + QString::number(attempts + 1);
        }
    }
    // One new listing checks all saved folders together, before the first script is touched.
    if (!recorded.isEmpty()) {
        auto checked = co_await checkFolderNames(context, recorded);
        if (!checked)
            co_return std::unexpected(std::move(checked.error()));
    }

    int done = 0;
    for (const QString& id : documents) {
        if (context.cancelled())
            co_return std::unexpected(migrationCancelled());
        // Unlike a conflict, which encrypt() retries itself, an error that comes back here ends
        // the run; scripts encrypted before it stay encrypted.
        auto encrypted = co_await encrypt(context, id);
        if (!encrypted)
            co_return std::unexpected(std::move(encrypted.error()));
        if (onProgress)
            onProgress({++done, total});
    }
    auto finalized = co_await context.api->finalizeEncryption(context.token);
    if (!finalized)
        co_return std::unexpected(std::move(finalized.error()));
    // The total is the number of scripts listed as readable at the start, including any that
    // disappeared before their turn.
    co_return Outcome{total, *finalized};
}

QCoro::Task<std::expected<void, NativeAnyError>>
NativeCloudEncryptionMigration::checkFolderNames(const Context& context, QHash<QString, QStringList> recorded)
{
    auto listed = co_await context.api->migrationLibrary(context.token);
    if (!listed)
        co_return std::unexpected(std::move(listed.error()));
    // Walks the new listing, not the record, so a folder deleted since its save is no error.
    for (const NativeMigrationLibrary::Folder& folder : listed->folders) {
        const auto tried = recorded.constFind(folder.id);
        if (tried == recorded.cend())
            continue;
        const std::optional<QString> name = folder.nameCt
            ? NativeSealedFolderName::open(*folder.nameCt, folder.id, *context.account, context.userId)
            : std::nullopt;
        // A recorded folder that comes back without a sealed name, with one that doesn't open, or
        // with a name this run never tried stops the run.
        if (!name || !tried->contains(*name))
            co_return std::unexpected(stop(Kind::readBack));
    }
    co_return {};
}

// Fetches, seals, checks and saves one script, then has it read back. Success also covers a script
// that was deleted meanwhile, as nothing is left to encrypt.
QCoro::Task<std::expected<void, NativeAnyError>> NativeCloudEncryptionMigration::encrypt(const Context& context,
                                                                                         QString id)
{
    // Each pass fetches afresh, so a script edited during the run is sealed from its new contents.
    // The third conflict, at conflicts == 2, gives up.
    for (int conflicts = 0;; ++conflicts) {
        auto fetched = co_await context.api->plaintextDocument(id, context.token);
        if (!fetched)
            co_return std::unexpected(std::move(fetched.error()));
        if (!*fetched)
            co_return {};
        const QByteArray json = (*fetched)->json;
        const qint64 revision = (*fetched)->revision;
        auto script = scriptObject(json);
        if (!script)
            co_return std::unexpected(std::move(script.error()));
        // Taken from the fetched JSON independently of m_seal, so the comparison doesn't rely on
        // the sealing step's own account of its input. A missing or non-text title stays empty.
        Expected expected{json, {}, {}, {}};
        const JSONValue meta = script->value(u"meta"_s);
        const JSONValue title = meta.is<JSONObject>() ? meta.as<JSONObject>()->value(u"title"_s) : JSONValue();
        if (title.is<QString>())
            expected.title = *title.as<QString>();
        auto content = NativeDocumentSealing::contentJSON(*script, id);
        auto metaBytes = NativeDocumentSealing::metaJSON(*script);
        if (!content || !metaBytes)
            co_return std::unexpected(NativeAnyError(!content ? content.error() : metaBytes.error()));
        expected.content = *content;
        expected.meta = *metaBytes;

        // Envelopes are sealed for the revision the save will create: a script fetched at 4 is
        // sealed for 5 and saved with base revision 4.
        const qint64 target = revision + 1;
        auto sealed = m_seal(json, id, target, *context.account, context.userId);
        if (!sealed)
            co_return std::unexpected(std::move(sealed.error()));
        // Checked before the save, while the service still holds the readable script untouched.
        if (!opensAsExpected(context, *sealed, id, target, expected))
            co_return std::unexpected(stop(Kind::checkFailed));

        auto saved = co_await context.api->saveDocument(id, revision, *sealed, context.token);
        if (!saved) {
            // Whether the save reached the service decides what comes next.
            auto stored = co_await context.api->storedDocument(id, context.token);
            // With no stored version to look at, the outcome stays unknown, so the original goes
            // with the failure.
            if (!stored || !*stored)
                co_return std::unexpected(stop(Kind::unchecked, json, expected.title));
            // Sealed at the target revision: the save arrived and only its answer was lost, so it
            // is checked like any other save.
            if ((*stored)->isSealed() && (*stored)->revision == target)
                co_return co_await readBack(context, id, expected, target);
            // Still readable at the old revision: the save didn't take effect, and its own error
            // is the one to report.
            if (!(*stored)->isSealed() && (*stored)->revision == revision)
                co_return std::unexpected(std::move(saved.error()));
            // Any other state, such as a readable script at a newer revision, can't be matched to
            // this save.
            co_return std::unexpected(stop(Kind::unchecked, json, expected.title));
        }
        switch (*saved) {
        case NativeMigrationSave::saved:
            co_return co_await readBack(context, id, expected, target);
        case NativeMigrationSave::gone:
            co_return {};
        case NativeMigrationSave::conflict:
            if (conflicts == 2)
                co_return std::unexpected(stop(Kind::keptChanging));
            // Leaves the switch, not the loop; the next pass fetches the script again.
            break;
        }
    }
}

// Compares the stored script with what was sent, and on a mismatch saves it once more from the
// original JSON. The loop runs at most twice: the second pass checks the repair and ends in
// success or failure.
QCoro::Task<std::expected<void, NativeAnyError>>
NativeCloudEncryptionMigration::readBack(const Context& context, QString id, Expected expected, qint64 target)
{
    qint64 wanted = target;
    bool repaired = false;
    while (true) {
        auto stored = co_await context.api->storedDocument(id, context.token);
        if (!stored)
            co_return std::unexpected(stop(Kind::unchecked, expected.json, expected.title));
        // Before a repair, a missing script or another revision means someone else changed it, and
        // that counts as success. After a repair the same finding is a failure, because the first
        // save is known to have read back wrong.
        if (!*stored || (*stored)->revision != wanted) {
            // The service moved on to a version that is not this run's to check.
            if (repaired)
                co_return std::unexpected(stop(Kind::readBack, expected.json, expected.title));
            co_return {};
        }
        // A script stored unsealed at the wanted revision skips the comparison and goes on to the
        // repair, just like envelopes that don't match.
        if ((*stored)->isSealed()) {
            const NativeSealedDocument held{NativeSealedDocument::currentVersion, (*stored)->wrappedDek,
                                            (*stored)->contentCt, (*stored)->metaCt};
            if (opensAsExpected(context, held, id, wanted, expected))
                co_return {};
        }
        if (repaired)
            co_return std::unexpected(stop(Kind::readBack, expected.json, expected.title));
        // The repair starts from the JSON fetched before the first save, never from what the
        // service returned. If revision 5 read back wrong, it is sealed for 6, saved with base 5
        // and then read back at 6.
        auto sealed = m_seal(expected.json, id, wanted + 1, *context.account, context.userId);
        if (!sealed || !opensAsExpected(context, *sealed, id, wanted + 1, expected))
            co_return std::unexpected(stop(Kind::checkFailed));
        auto saved = co_await context.api->saveDocument(id, wanted, *sealed, context.token);
        // A failed repair save isn't looked into as encrypt() does with a first save; the run
        // stops with the original attached.
        if (!saved)
            co_return std::unexpected(stop(Kind::unchecked, expected.json, expected.title));
        // A conflict or a deletion at this point also ends the run, with no further try.
        if (*saved != NativeMigrationSave::saved)
            co_return std::unexpected(stop(Kind::readBack, expected.json, expected.title));
        // The revision and the flag change together: the next pass must look for the repaired
        // revision and must not repair again.
        wanted += 1;
        repaired = true;
    }
}
