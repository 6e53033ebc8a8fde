/*
 * Runs a ReferenceService and checks its HTTP answers for scripts, folders and the finalize call
 * that ends migration. Rows are seeded as plaintext through the service's own helpers, then
 * sealed, moved or renamed through the API as the signed-in user, and read back to see what was
 * stored. Each test builds its own service, so no rows pass from one test to the next. Within a
 * test the order of calls matters, because a save raises the revision that the following call has
 * to name.
 */
#include "support/ReferenceService.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Keeps the JSON literals short. The bytes are read as Latin-1, so a key with characters outside
// that set would come out wrong.
QString k(const char* key)
{
    return QString::fromLatin1(key);
}

// The smallest plaintext script used here. The same call builds both the seeded value and the
// expected one, so whole objects can be compared.
QJsonObject script(const char* title)
{
    return {{k("title"), k(title)}, {k("elements"), QJsonArray{}}};
}

// Builds the body of a sealed save. The revision is a double because QJsonValue holds numbers that
// way; small whole revisions such as 3 stay exact. The mutation id is the same in every body, so
// two calls with equal arguments send identical requests.
QJsonObject sealedSave(double baseRevision, const char* content = "Y29udGVudA")
{
    return {{k("baseRevision"), baseRevision},
            {k("mutationId"), k("5f0c2b1e-0d7c-4c57-9d0e-6a1b2c3d4e5f")},
            {k("encVersion"), 1},
            {k("wrappedDek"), k("ZGVr")},
            {k("contentCt"), k(content)},
            {k("metaCt"), k("bWV0YQ")}};
}

// Members are initialised in the order they are declared, so the service must stay above the
// account: signing in needs it running.
struct Library {
    ReferenceService service;
    ReferenceService::Account ada = service.signIn(QStringLiteral("ada@example.test"));

    // Sends as Ada whatever the path names, which is how a test asks for another user's row
    // without that user's rights.
    ReferenceService::Reply call(const QByteArray& method, const QByteArray& path, const QJsonObject& body = {})
    {
        return service.sendJson(method, path, body, ada.token);
    }
    // Gives the "document" member of the answer. An answer without one gives an empty object, so a
    // refused read fails the comparison that follows instead of crashing.
    QJsonObject row(const QByteArray& path) { return call("GET", path).json().value(k("document")).toObject(); }
};

} // namespace

TEST(ReferenceDocuments, refusesCallsWithoutAValidSession)
{
    ReferenceService service;
    // None of these ids exist in the fresh service, so a 401 also shows that the session is
    // checked before the row is looked up; the other way round would give 404.
    const QList<std::pair<QByteArray, QByteArray>> calls = {
        {"GET", "/api/documents"},   {"GET", "/api/documents/d"},
        {"PUT", "/api/documents/d"}, {"POST", "/api/documents/d/reidentify"},
        {"PATCH", "/api/folders/f"}, {"POST", "/api/encryption/finalize"},
    };
    for (const auto& [method, path] : calls)
        EXPECT_EQ(service.sendJson(method, path, {}, QStringLiteral("not-a-token")).status, 401) << path.constData();
}

TEST(ReferenceDocuments, listsPlaintextAndSealedScriptsAndFoldersOfTheCallerOnly)
{
    Library library;
    auto& service = library.service;
    const auto grace = service.signIn(QStringLiteral("grace@example.test"));
    ASSERT_EQ(service.seedFolder(library.ada.userId, k("F1"), k("Drafts")), 201);
    ASSERT_EQ(service.seedDocument(library.ada.userId, k("42"), script("Pilot"), k("F1"), 7), 201);
    ASSERT_EQ(service.seedDocument(library.ada.userId, k("sealed"), script("Other")), 201);
    ASSERT_EQ(service.seedDocument(grace.userId, k("hers"), script("Hers")), 201);
    // Seals a script that was seeded in the clear with no revision named. Base 1 is accepted and
    // the listing below shows revision 2, so such a script starts at 1.
    ASSERT_EQ(library.call("PUT", "/api/documents/sealed", sealedSave(1)).status, 200);

    const QJsonObject listing = library.call("GET", "/api/documents").json().value(k("library")).toObject();
    QJsonArray documents = listing.value(k("documents")).toArray();
    // Two of the three seeded scripts: Grace's must not appear in Ada's listing.
    ASSERT_EQ(documents.size(), 2);
    // Every listed script has its times; a script seeded without any lists the epoch.
    EXPECT_EQ(documents[0].toObject().value(k("updatedAt")).toString(), k("1970-01-01T00:00:00.000Z"));
    // The times are checked for presence and then taken out, because the sealed script's save time
    // cannot be predicted. Assigning through the QJsonValueRef writes the shortened row back into
    // the array; without that the exact comparisons below would fail.
    for (QJsonValueRef document : documents) {
        QJsonObject row = document.toObject();
        EXPECT_TRUE(row.take(k("createdAt")).isString());
        EXPECT_TRUE(row.take(k("updatedAt")).isString());
        document = row;
    }
    // Comparing the whole object also fails on any extra member, so this proves that the listing
    // leaves out the plaintext content.
    EXPECT_EQ(documents[0].toObject(), (QJsonObject{{k("id"), k("42")}, {k("folderId"), k("F1")}, {k("revision"), 7}}));
    // No contentCt here: the sealed content is left to the single read below. There is no folderId
    // either, since this script was seeded outside any folder.
    EXPECT_EQ(documents[1].toObject(),
              (QJsonObject{{k("id"), k("sealed")},
                           {k("revision"), 2},
                           {k("encVersion"), 1},
                           {k("wrappedDek"), k("ZGVr")},
                           {k("metaCt"), k("bWV0YQ")}}));
    EXPECT_EQ(listing.value(k("folders")).toArray(),
              (QJsonArray{QJsonObject{{k("id"), k("F1")}, {k("name"), k("Drafts")}}}));

    // A script read whole: plaintext under "document", sealed as its four members.
    const QJsonObject plain = library.row("/api/documents/42");
    EXPECT_EQ(plain.value(k("document")).toObject(), script("Pilot"));
    EXPECT_EQ(plain.value(k("revision")).toInt(), 7);
    const QJsonObject sealed = library.row("/api/documents/sealed");
    EXPECT_EQ(sealed.value(k("contentCt")).toString(), k("Y29udGVudA"));
    EXPECT_FALSE(sealed.contains(k("document")));
    // Another user's script answers 404, the same as an id that does not exist.
    EXPECT_EQ(library.call("GET", "/api/documents/hers").status, 404);
}

TEST(ReferenceDocuments, savesAndMovesAreGuardedByTheBaseRevision)
{
    Library library;
    auto& service = library.service;
    const QString user = library.ada.userId;
    // The id holds a slash, so the paths below write it as a%2Fb. Left bare, it would split into
    // two path segments.
    ASSERT_EQ(service.seedDocument(user, k("a/b"), script("Slash"), k("F"), 3), 201);

    struct Case {
        const char* what;
        QByteArray method;
        QByteArray path;
        QJsonObject body;
        int status;
    };
    // Has the right base revision, 3, so the 400 can come only from the missing metaCt.
    QJsonObject incomplete = sealedSave(3);
    incomplete.remove(k("metaCt"));
    // Names base 4, the revision the script reaches once the save at base 3 has gone through.
    QJsonObject move = sealedSave(4);
    move.insert(k("newId"), k("0b6f3c2e-8f1a-4d5e-9c7b-1a2b3c4d5e6f"));
    QJsonObject staleMove = move;
    staleMove.insert(k("baseRevision"), 3);
    // The rows run in this order against one script, and each relies on those before it. It starts
    // at 3, so base 2 is refused; base 3 is accepted and makes it 4; base 3 is then stale for a
    // save and for a move; base 4 moves it and makes it 5. Reordering or removing a row changes
    // the statuses after it.
    const QList<Case> cases = {
        {"no such script", "PUT", "/api/documents/nope", sealedSave(1), 404},
        {"sealed members missing", "PUT", "/api/documents/a%2Fb", incomplete, 400},
        {"older base revision", "PUT", "/api/documents/a%2Fb", sealedSave(2), 409},
        {"saved at its revision", "PUT", "/api/documents/a%2Fb", sealedSave(3), 200},
        {"the same base again", "PUT", "/api/documents/a%2Fb", sealedSave(3), 409},
        {"moving from a stale revision", "POST", "/api/documents/a%2Fb/reidentify", staleMove, 409},
        {"moved", "POST", "/api/documents/a%2Fb/reidentify", move, 200},
        {"moving what has gone", "POST", "/api/documents/a%2Fb/reidentify", move, 404},
    };
    for (const Case& c : cases)
        EXPECT_EQ(library.call(c.method, c.path, c.body).status, c.status) << c.what;

    EXPECT_EQ(library.call("GET", "/api/documents/a%2Fb").status, 404);
    const QJsonObject moved = library.row("/api/documents/0b6f3c2e-8f1a-4d5e-9c7b-1a2b3c4d5e6f");
    // Seeded at 3, one save and one move: the move counts as a revision too. The folder comes
    // along from the old row, as the move's body names none.
    EXPECT_EQ(moved.value(k("revision")).toInt(), 5);
    EXPECT_EQ(moved.value(k("folderId")).toString(), k("F"));
    EXPECT_EQ(moved.value(k("id")).toString(), k("0b6f3c2e-8f1a-4d5e-9c7b-1a2b3c4d5e6f"));

    // A move onto an id another script holds would lose that script.
    ASSERT_EQ(service.seedDocument(user, k("other"), script("Other")), 201);
    // Base 1 is the current revision of the script just seeded, so the refusal can come only from
    // the id that is already held.
    QJsonObject ontoMoved = sealedSave(1);
    ontoMoved.insert(k("newId"), k("0b6f3c2e-8f1a-4d5e-9c7b-1a2b3c4d5e6f"));
    const auto refused = library.call("POST", "/api/documents/other/reidentify", ontoMoved);
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.json().value(k("code")).toString(), k("id_taken"));
    // The refused move must leave the script as it was, still readable and under its old id.
    EXPECT_EQ(library.row("/api/documents/other").value(k("document")).toObject(), script("Other"));
}

TEST(ReferenceDocuments, folderNamesAreSealedOnceAndTheirIndexIsUnique)
{
    Library library;
    auto& service = library.service;
    const QString user = library.ada.userId;
    ASSERT_EQ(service.seedFolder(user, k("F1"), k("Notes")), 201);
    ASSERT_EQ(service.seedFolder(user, k("F2"), k("Notes 2")), 201);
    // The body of a rename that expects the stored name to be plaintext still. With this flag set,
    // a folder that is already sealed is refused.
    const auto name = [](const char* ct, const char* idx) {
        return QJsonObject{{k("nameCt"), k(ct)}, {k("nameIdx"), k(idx)}, {k("expectPlaintext"), true}};
    };

    EXPECT_EQ(library.call("PATCH", "/api/folders/none", name("Y3Q", "aWR4")).status, 404);
    EXPECT_EQ(library.call("PATCH", "/api/folders/F1", name("Y3Q", "aWR4")).status, 200);
    const auto again = library.call("PATCH", "/api/folders/F1", name("Y3Q", "aWR4"));
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.json().value(k("code")).toString(), k("folder_already_private"));
    // A different nameCt with the nameIdx that F1 now holds: the index is what must be unique. Any
    // code but the "already private" one is accepted, since that one would wrongly say F2 had been
    // sealed.
    const auto taken = library.call("PATCH", "/api/folders/F2", name("Y3Qy", "aWR4"));
    EXPECT_EQ(taken.status, 409);
    EXPECT_NE(taken.json().value(k("code")).toString(), k("folder_already_private"));
    // Succeeds although the body expects plaintext, so the refused attempt above left F2's name
    // untouched. Only the index needed changing.
    EXPECT_EQ(library.call("PATCH", "/api/folders/F2", name("Y3Qy", "aWR4Mg")).status, 200);

    QJsonArray folders =
        library.call("GET", "/api/documents").json().value(k("library")).toObject().value(k("folders")).toArray();
    for (QJsonValueRef folder : folders) {
        QJsonObject row = folder.toObject();
        EXPECT_TRUE(row.take(k("updatedAt")).isString()); // when the name was last written
        folder = row;
    }
    // The plaintext names are gone and nameIdx is not listed; exact comparison would fail on
    // either.
    EXPECT_EQ(folders,
              (QJsonArray{QJsonObject{{k("id"), k("F1")}, {k("nameCt"), k("Y3Q")}},
                          QJsonObject{{k("id"), k("F2")}, {k("nameCt"), k("Y3Qy")}}}));
}

TEST(ReferenceDocuments, finalizeAnswersEncryptedOnlyWhenNothingIsReadable)
{
    Library library;
    auto& service = library.service;
    const QString user = library.ada.userId;
    const QJsonObject enrollment{{k("amkId"), k("aWQ")},
                                 {k("amkCheck"), k("Y2hlY2s")},
                                 {k("method"), QJsonObject{{k("kind"), k("recovery-key")}, {k("wrapped"), k("dw")}}}};
    ASSERT_EQ(service.seedDocument(user, k("42"), script("Pilot")), 201);
    ASSERT_EQ(service.seedFolder(user, k("F"), k("Drafts")), 201);

    // Ada is not enrolled at this point either, yet the answer names the plaintext: that check
    // comes before the enrollment check.
    EXPECT_EQ(library.call("POST", "/api/encryption/finalize").json().value(k("code")).toString(),
              k("plaintext_remaining"));
    ASSERT_EQ(library.call("PUT", "/api/documents/42", sealedSave(1)).status, 200);
    EXPECT_EQ(library.call("POST", "/api/encryption/finalize").status, 409) << "a folder name is still readable";
    ASSERT_EQ(library.call("PATCH", "/api/folders/F", {{k("nameCt"), k("Y3Q")}, {k("nameIdx"), k("aWR4")}}).status,
              200);
    EXPECT_EQ(library.call("POST", "/api/encryption/finalize").json().value(k("code")).toString(), k("not_enrolled"));

    ASSERT_EQ(library.call("POST", "/api/encryption/account", enrollment).status, 201);
    // Puts the account into migrating first, so that the "encrypted" read back at the end shows
    // what finalize did.
    ASSERT_EQ(service.setEncryptionState(user, k("migrating")), 204);
    const auto finalized = library.call("POST", "/api/encryption/finalize");
    EXPECT_EQ(finalized.status, 200);
    EXPECT_EQ(finalized.json().value(k("state")).toString(), k("encrypted"));
    EXPECT_EQ(library.call("GET", "/api/encryption/account")
                  .json()
                  .value(k("account"))
                  .toObject()
                  .value(k("state"))
                  .toString(),
              k("encrypted"));
}

TEST(ReferenceDocuments, testControlAltersStoredRowsButNeverTheirId)
{
    Library library;
    auto& service = library.service;
    const QString user = library.ada.userId;
    ASSERT_EQ(service.seedDocument(user, k("42"), script("Pilot")), 201);
    ASSERT_EQ(library.call("PUT", "/api/documents/42", sealedSave(1)).status, 200);

    // Sets the members of the first object and removes those named in the list. The id sent along
    // is ignored without failing the call, so the row can still be found under 42.
    EXPECT_EQ(service.alterRow(k("documents"), user, k("42"),
                               {{k("contentCt"), k("ZGFtYWdlZA")}, {k("revision"), 9}, {k("id"), k("elsewhere")}},
                               {k("metaCt")}),
              200);
    const QJsonObject altered = library.row("/api/documents/42");
    EXPECT_EQ(altered.value(k("contentCt")).toString(), k("ZGFtYWdlZA"));
    EXPECT_EQ(altered.value(k("revision")).toInt(), 9);
    EXPECT_EQ(altered.value(k("id")).toString(), k("42"));
    EXPECT_FALSE(altered.contains(k("metaCt")));
    EXPECT_EQ(service.alterRow(k("folders"), user, k("none"), {}), 404);
    // A table name the control does not take is a 400, as against the 404 for a missing row in a
    // table it does take.
    EXPECT_EQ(service.alterRow(k("users"), user, k("42"), {}), 400);
}
