/*
 * Keeps the service's data in one SQLite database, reached through a single named connection.
 * open() must succeed before anything else is called; it creates the tables. Reads and writes go
 * through run(), which binds the values, and the record methods store JSON objects under a kind,
 * an owner and an id. A failed statement is printed and then looks like an empty result to the
 * caller.
 */
#include "Store.h"

#include <QFile>
#include <QJsonDocument>
#include <QSqlError>

#include <cstdio>

namespace {

// Runs at each open, so each statement must leave existing tables alone. The last index repeats
// the CAST expression of recordsAfter(); SQLite can use it only while the two agree.
const char* const schema[] = {
    "CREATE TABLE IF NOT EXISTS users (id TEXT PRIMARY KEY, email TEXT UNIQUE NOT NULL, name TEXT NOT NULL)",
    // Device codes and session tokens are kept only as SHA-256 digests.
    "CREATE TABLE IF NOT EXISTS device_codes (code_hash TEXT PRIMARY KEY, user_code TEXT UNIQUE NOT NULL,"
    " expires_at INTEGER NOT NULL, interval INTEGER NOT NULL, last_poll INTEGER, state TEXT NOT NULL,"
    " user_id TEXT, form_token TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS tokens (token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL,"
    " revoked INTEGER NOT NULL DEFAULT 0)",
    // The collaboration stores: one row per record, its JSON as the client will read it back.
    "CREATE TABLE IF NOT EXISTS records (kind TEXT NOT NULL, owner TEXT NOT NULL, id TEXT NOT NULL,"
    " json TEXT NOT NULL, PRIMARY KEY (kind, owner, id))",
    "CREATE INDEX IF NOT EXISTS records_by_id ON records (kind, id)",
    "CREATE INDEX IF NOT EXISTS records_by_number ON records (kind, owner, CAST(id AS INTEGER))",
};

// An empty owner is bound as '' rather than NULL, which would never compare equal.
QVariant key(const QString& text)
{
    // Covers null strings as well, such as the `{}` owner Relay passes when it looks up a script.
    return text.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(text);
}

} // namespace

Store::~Store()
{
    // The name is read before the handle is cleared, and the handle is cleared before the removal,
    // because Qt expects no open handle to a connection it removes. The name is empty if open()
    // was never called.
    const QString name = m_db.connectionName();
    m_db = {};
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
}

bool Store::open(const QString& path, QString* error)
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reference-service"));
    // An empty path gives a database in memory that vanishes with the connection, so the file
    // permissions and log settings below are skipped for it.
    m_db.setDatabaseName(path.isEmpty() ? QStringLiteral(":memory:") : path);
    if (!m_db.open()) {
        *error = m_db.lastError().text();
        return false;
    }
    // Names and e-mail addresses of its users live there.
    if (!path.isEmpty())
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // One writer at a time answers many clients: a commit appends to the log instead of syncing the
    // database and a journal three or four times, which kept every request waiting on the disk. The log
    // files take the database's permissions.
    if (!path.isEmpty()) {
        // With these two settings a power cut may lose the latest commits but does not corrupt the
        // database.
        for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"}) {
            QSqlQuery query(m_db);
            if (!query.exec(QString::fromLatin1(pragma))) {
                *error = query.lastError().text();
                return false;
            }
        }
    }
    for (const char* statement : schema) {
        QSqlQuery query(m_db);
        if (!query.exec(QString::fromLatin1(statement))) {
            *error = query.lastError().text();
            return false;
        }
    }
    return true;
}

// Values are bound by position, so their order and number must match the question marks in the
// SQL.
QSqlQuery Store::run(const QString& sql, std::initializer_list<QVariant> values)
{
    QSqlQuery query(m_db);
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        std::fprintf(stderr, "reference-service: %s\n", qPrintable(query.lastError().text()));
    return query;
}

// No row gives an invalid QVariant, which is how record() tells a missing record from a stored
// one.
QVariant Store::value(const QString& sql, std::initializer_list<QVariant> values)
{
    QSqlQuery query = run(sql, values);
    return query.next() ? query.value(0) : QVariant();
}

std::optional<QJsonObject> Store::record(const QString& kind, const QString& owner, const QString& id)
{
    const QVariant json = value(QStringLiteral("SELECT json FROM records WHERE kind = ? AND owner = ? AND id = ?"),
                                {kind, key(owner), key(id)});
    if (!json.isValid())
        return std::nullopt;
    return QJsonDocument::fromJson(json.toByteArray()).object();
}

// Row order is the order of first insertion; put() on an existing key keeps its row, so a
// rewritten record keeps its place.
QList<QJsonObject> Store::records(const QString& kind, const QString& owner)
{
    QList<QJsonObject> list;
    QSqlQuery query =
        run(QStringLiteral("SELECT json FROM records WHERE kind = ? AND owner = ? ORDER BY rowid"), {kind, key(owner)});
    while (query.next())
        list.append(QJsonDocument::fromJson(query.value(0).toByteArray()).object());
    return list;
}

// Ids are compared as numbers, since as text "10" would sort before "9". With ids 8 to 12 stored
// in order, after 9 and limit 2 give 10 and 11. Rows come in insertion order, so paging by the
// last id relies on ids being added in rising order.
QList<QJsonObject> Store::recordsAfter(const QString& kind, const QString& owner, qint64 after, qsizetype limit)
{
    QList<QJsonObject> list;
    QSqlQuery query =
        run(QStringLiteral("SELECT json FROM records WHERE kind = ? AND owner = ? AND CAST(id AS INTEGER) > ?"
                           " ORDER BY rowid LIMIT ?"),
            {kind, key(owner), after, limit});
    while (query.next())
        list.append(QJsonDocument::fromJson(query.value(0).toByteArray()).object());
    return list;
}

// Looks across owners and returns each one beside its record. Memberships are stored with the
// script as owner and the user as id, so a user's id yields the scripts they belong to.
QList<QPair<QString, QJsonObject>> Store::recordsWithId(const QString& kind, const QString& id)
{
    QList<QPair<QString, QJsonObject>> list;
    QSqlQuery query = run(QStringLiteral("SELECT owner, json FROM records WHERE kind = ? AND id = ? ORDER BY rowid"),
                          {kind, key(id)});
    while (query.next())
        list.append({query.value(0).toString(), QJsonDocument::fromJson(query.value(1).toByteArray()).object()});
    return list;
}

// Updates a row in place on a repeated key; replacing the row instead would give it a new rowid
// and move it to the end of the lists.
void Store::put(const QString& kind, const QString& owner, const QString& id, const QJsonObject& value)
{
    run(QStringLiteral("INSERT INTO records (kind, owner, id, json) VALUES (?, ?, ?, ?)"
                       " ON CONFLICT (kind, owner, id) DO UPDATE SET json = excluded.json"),
        {kind, key(owner), key(id), QString::fromUtf8(QJsonDocument(value).toJson(QJsonDocument::Compact))});
}

// Deleting a key that is not stored changes nothing, and records with the same id under other
// owners stay.
void Store::remove(const QString& kind, const QString& owner, const QString& id)
{
    run(QStringLiteral("DELETE FROM records WHERE kind = ? AND owner = ? AND id = ?"), {kind, key(owner), key(id)});
}
