#pragma once

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <optional>

// The service's state in SQLite: in memory, or in a file that outlives the process.
class Store {
public:
    ~Store();

    // An empty path keeps everything in memory.
    bool open(const QString& path, QString* error);

    // Runs one statement with its values bound in order; a failed statement is a fault of the service,
    // reported on stderr and seen by the caller as an inactive query.
    QSqlQuery run(const QString& sql, std::initializer_list<QVariant> values = {});
    // The first column of the first row, or an invalid value.
    QVariant value(const QString& sql, std::initializer_list<QVariant> values = {});

    // Records of the collaboration stores, each a JSON object under a kind, an owner and an id; lists keep the
    // order of first writing.
    std::optional<QJsonObject> record(const QString& kind, const QString& owner, const QString& id);
    QList<QJsonObject> records(const QString& kind, const QString& owner);
    // At most `limit` records of a kind whose ids are numbers above `after`, in the order of first writing:
    // a page of a log without reading the whole log.
    QList<QJsonObject> recordsAfter(const QString& kind, const QString& owner, qint64 after, qsizetype limit);
    // Every record of a kind with this id, each with its owner.
    QList<QPair<QString, QJsonObject>> recordsWithId(const QString& kind, const QString& id);
    void put(const QString& kind, const QString& owner, const QString& id, const QJsonObject& value);
    void remove(const QString& kind, const QString& owner, const QString& id);

    bool begin() { return m_db.transaction(); }
    bool commit() { return m_db.commit(); }
    void rollback() { m_db.rollback(); }

private:
    QSqlDatabase m_db;
};
