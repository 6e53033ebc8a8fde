/*
 * Builds the starting content of a new script and compares two models member by member. Ids and
 * times take part in the comparison, so two blank scripts with the same title are still unequal.
 */
#include "model/QuirewellDocumentModel.h"

#include "model/TextComparison.h"
#include "platform/Iso8601.h"

#include <QUuid>

QString scriptTimestamp(const QDateTime& time)
{
    return Iso8601::toText(time);
}

QuirewellDocumentModel QuirewellDocumentModel::blank(const QString& title, const QDateTime& now)
{
    QuirewellDocumentModel model;
    // One text serves both times, so a new script starts with equal creation and update times.
    const QString stamp = scriptTimestamp(now);
    model.createdAt = stamp;
    model.updatedAt = stamp;
    model.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    model.app = QStringLiteral("quirewell");
    model.version = 1;
    model.elements = {ScreenplayElement(1, ElementType::Scene, QString())};
    model.meta.title = title;
    model.meta.company = QStringLiteral("Quirewell");
    model.titlePage = JSONObject{
        {QStringLiteral("authors"), QString()},
        {QStringLiteral("contact"), QString()},
        {QStringLiteral("credit"), QStringLiteral("Written by")},
        {QStringLiteral("draftDate"), QString()},
        {QStringLiteral("source"), QString()},
        {QStringLiteral("styles"), JSONObject()},
        {QStringLiteral("title"), title},
    };
    // One page and no words, set directly because no counter runs here.
    model.stats = {1, 0};
    return model;
}

bool operator==(const QuirewellDocumentModel& a, const QuirewellDocumentModel& b)
{
    // The comparison is written out by hand, so a member added to the model must be added here too
    // or differences in it go unnoticed.
    return a.version == b.version && a.stats == b.stats && sameText(a.app, b.app) && sameText(a.id, b.id)
        && sameText(a.createdAt, b.createdAt) && sameText(a.updatedAt, b.updatedAt) && a.meta == b.meta
        && a.elements == b.elements && a.notes == b.notes && a.beats == b.beats
        && a.documentSettings == b.documentSettings && a.lineage == b.lineage && a.revisions == b.revisions
        && a.scriptAssist == b.scriptAssist && a.titlePage == b.titlePage && a.unknownFields == b.unknownFields;
}
