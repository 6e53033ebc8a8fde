/*
 * Fixes what a new document contains, which differences make two documents unequal and how lineage
 * lists are merged. The equality test alters copies of one blank document in one respect each, so
 * every comparison answers for a single field. The merge test at the end stands apart from the
 * documents.
 */
#include "ModelTestSupport.h"

#include "model/QuirewellDocumentModel.h"

#include <QRegularExpression>

TEST(QuirewellDocumentModel, Blank)
{
    // The time is passed in so the stamps can be compared exactly. Its 450 milliseconds must be
    // dropped: 03:32:27.450 is stored as 03:32:27Z.
    const QDateTime now(QDate(2026, 12, 16), QTime(3, 32, 27, 450), Qt::UTC);

    const QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Night Shift"_s, now);

    EXPECT_EQ(model.app, u"quirewell"_s);
    EXPECT_EQ(model.version, 1);
    EXPECT_EQ(model.createdAt, u"2026-12-16T03:32:27Z"_s);
    EXPECT_EQ(model.updatedAt, model.createdAt);
    // The id is a UUID in lower case without the braces that QUuid puts around its text by
    // default.
    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"_s)
                    .match(model.id)
                    .hasMatch());
    // A blank document is not empty: it holds one scene without text, with id 1.
    EXPECT_EQ(model.elements, QList<ScreenplayElement>{ScreenplayElement(1, u"scene"_s, QString())});
    EXPECT_EQ(model.meta.title, u"Night Shift"_s);
    EXPECT_EQ(model.meta.company, u"Quirewell"_s);
    EXPECT_FALSE(model.meta.author.has_value());
    EXPECT_EQ(model.titlePage,
              JSONValue(object({{u"authors"_s, u""_s},
                                {u"contact"_s, u""_s},
                                {u"credit"_s, u"Written by"_s},
                                {u"draftDate"_s, u""_s},
                                {u"source"_s, u""_s},
                                {u"styles"_s, JSONObject{}},
                                {u"title"_s, u"Night Shift"_s}})));
    EXPECT_EQ(model.stats, (QuirewellStats{1, 0}));
    EXPECT_TRUE(model.beats.isEmpty() && model.notes.isEmpty() && model.revisions.isEmpty());
    // These are absent rather than empty, a difference that equality takes into account below.
    EXPECT_FALSE(model.documentSettings || model.lineage || model.scriptAssist);
    EXPECT_TRUE(model.unknownFields.isEmpty());
    // The same title and time still give another id, so two new documents can't be mistaken for
    // one.
    EXPECT_NE(QuirewellDocumentModel::blank(u"Night Shift"_s, now).id, model.id);
}

TEST(QuirewellDocumentModel, Equality)
{
    // The others are copied from this one, because a second call to blank() would bring a new id
    // and make them all unequal.
    const QuirewellDocumentModel base = QuirewellDocumentModel::blank(u"T"_s);
    QuirewellDocumentModel reordered = base;
    // The same seven members as in the blank title page, inserted in reverse: the order of keys
    // must not count.
    reordered.titlePage = object({{u"title"_s, u"T"_s},
                                  {u"styles"_s, JSONObject{}},
                                  {u"source"_s, u""_s},
                                  {u"draftDate"_s, u""_s},
                                  {u"credit"_s, u"Written by"_s},
                                  {u"contact"_s, u""_s},
                                  {u"authors"_s, u""_s}});
    QuirewellDocumentModel extraKey = base;
    extraKey.unknownFields.insert(u"future"_s, 1);
    // An empty list is not the same as no list, just as stored default settings below are not the
    // same as none.
    QuirewellDocumentModel emptyLineage = base;
    emptyLineage.lineage = QList<QuirewellLineageEntry>{};
    QuirewellDocumentModel defaultsStored = base;
    defaultsStored.scriptAssist = ScriptAssistSettings::defaults();
    QuirewellDocumentModel decomposedTitle = base;
    decomposedTitle.meta.title = u"T"_s;
    // A flag set to false differs from one that was not set.
    QuirewellDocumentModel omittedFalse = base;
    omittedFalse.elements[0].setOmitted(false);
    QuirewellDocumentModel unknownType = base;
    unknownType.elements[0].setTypeName(u"flashback"_s);

    EXPECT_EQ(base, reordered);
    EXPECT_EQ(base, decomposedTitle);
    EXPECT_NE(base, extraKey);
    EXPECT_NE(base, emptyLineage);
    EXPECT_NE(base, defaultsStored);
    EXPECT_NE(base, omittedFalse);
    EXPECT_NE(base, unknownType);
    EXPECT_EQ(unknownType.elements[0].typeName(), u"flashback"_s);
}

TEST(QuirewellLineageEntry, MergedKeepsTheFirstEntryOfEachTag)
{
    const QList<QuirewellLineageEntry> a{{u"x"_s, 1}, {u"y"_s, 2}};
    const QList<QuirewellLineageEntry> b{{u"y"_s, 9}, {u"z"_s, 3}};

    // Tag y is in both lists, with 2 and with 9. The first one wins and keeps its place, and the
    // absent list in between is passed over.
    EXPECT_EQ(QuirewellLineageEntry::merged({a, std::nullopt, b}),
              (QList<QuirewellLineageEntry>{{u"x"_s, 1}, {u"y"_s, 2}, {u"z"_s, 3}}));
    // With no entry to keep, the result is no list at all rather than an empty one, even though
    // one of the inputs was an empty list.
    EXPECT_EQ(QuirewellLineageEntry::merged({std::nullopt, QList<QuirewellLineageEntry>{}}), std::nullopt);
}
