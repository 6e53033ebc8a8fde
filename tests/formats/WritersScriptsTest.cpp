// Scripts as writers bring them, in Fountain and in FDX as desktop editors save them (fixtures/writers):
// every word is read, and a script exported as Fountain or as FDX reads back as it was.
#include "FormatsTestSupport.h"

#include "formats/fdx/NativeFDXParser.h"
#include "formats/fdx/NativeFDXWriter.h"
#include "formats/fountain/NativeFountainParser.h"
#include "formats/fountain/NativeFountainWriter.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace WritersScriptsTest {

using FormatsTest::describe;

const QDateTime now(QDate(2025, 3, 4), QTime(10, 0, 0), Qt::UTC);

QStringList words(const QString& text)
{
    static const QRegularExpression word(u"[^\\W_]+"_s, QRegularExpression::UseUnicodePropertiesOption);
    QStringList found;
    for (auto it = word.globalMatch(text); it.hasNext();)
        found.append(it.next().captured());
    return found;
}

// The words of a file as a writer reads them: its title page, its script, and (in FDX) its scenes'
// summaries.
struct FileWords {
    QStringList titlePage;
    QStringList script;
    QStringList summaries;
};

FileWords fountainWords(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    text.replace(u"\r\n"_s, u"\n"_s);
    // Every script here opens with a title page, which ends at the first blank line.
    const qsizetype end = text.indexOf(u"\n\n"_s);
    FileWords found;
    static const QRegularExpression key(u"^\\s*[A-Za-z][A-Za-z ]*:"_s);
    for (QString line : text.left(end).split(u'\n'))
        found.titlePage += words(line.remove(key));
    found.script = words(text.sliced(end));
    return found;
}

FileWords fdxWords(const QByteArray& bytes)
{
    FileWords found;
    QXmlStreamReader xml(bytes);
    QStringList open;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement)
            open.append(xml.name().toString());
        else if (token == QXmlStreamReader::EndElement)
            open.removeLast();
        if (token != QXmlStreamReader::Characters || !open.contains(u"Text"_s) || open.contains(u"HeaderAndFooter"_s))
            continue;
        const QStringList here = words(xml.text().toString());
        if (open.contains(u"TitlePage"_s))
            found.titlePage += here;
        else if (open.contains(u"SceneProperties"_s))
            found.summaries += here;
        else if (open.contains(u"Content"_s))
            found.script += here;
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return found;
}

QuirewellDocumentModel read(const QString& name, const QByteArray& bytes)
{
    auto model = name.endsWith(u".fdx"_s) ? NativeFDXParser::parse(bytes, name, now)
                                          : NativeFountainParser::parse(bytes, name, now);
    EXPECT_TRUE(model.has_value()) << name.toStdString();
    return model.value_or(QuirewellDocumentModel());
}

// The words the file holds that the script does not hold in their order; with `caseToo`, a word must
// also keep its case (but in a heading, which Fountain writes in capitals).
QStringList missing(const QStringList& fileWords, const QList<ScreenplayElement>& elements, bool caseToo)
{
    QList<std::pair<QString, bool>> script;
    for (const ScreenplayElement& element : elements) {
        for (const QString& word : words(element.text() + u' ' + element.sceneNumber().value_or(QString())))
            script.append({word, element.type() == ElementType::Scene});
    }
    QStringList lost;
    qsizetype at = 0;
    for (const QString& word : fileWords) {
        qsizetype found = at;
        while (found < script.size() && script[found].first.compare(word, Qt::CaseInsensitive) != 0)
            ++found;
        if (found == script.size()) {
            lost.append(word);
            continue;
        }
        if (caseToo && !script[found].second && script[found].first != word)
            lost.append(word + u" as "_s + script[found].first);
        at = found + 1;
    }
    return lost;
}

QStringList missingAnywhere(const QStringList& fileWords, QStringList held)
{
    QStringList lost;
    for (const QString& word : fileWords) {
        if (!held.removeOne(word))
            lost.append(word);
    }
    return lost;
}

QStringList titlePageWords(const QuirewellDocumentModel& model)
{
    QStringList held;
    for (const QString& value : model.titlePageFields())
        held += words(value);
    return held;
}

QStringList noteWords(const QuirewellDocumentModel& model)
{
    QStringList held;
    for (const ScreenplayScriptNote& note : model.notes)
        held += words(note.body());
    return held;
}

// The elements as Fountain keeps them: revision marks and empty general paragraphs have no form there.
QList<ScreenplayElement> inFountain(QList<ScreenplayElement> elements)
{
    elements.removeIf(
        [](const ScreenplayElement& e) { return e.type() == ElementType::General && e.text().isEmpty(); });
    for (ScreenplayElement& element : elements)
        element.setRevised(std::nullopt);
    return elements;
}

// The elements read back after an export as Fountain: each the same, or action with the same text where
// Fountain has no such element.
QStringList readBackThroughFountain(const QList<ScreenplayElement>& written, QList<ScreenplayElement> after)
{
    const QList<ScreenplayElement> before = inFountain(written);
    for (qsizetype i = 0; i < std::min(before.size(), after.size()); ++i) {
        if (after[i].type() == ElementType::Action && before[i].text() == after[i].text())
            after[i].setTypeName(before[i].typeName());
    }
    return describe(after);
}

class WritersScriptsTest : public testing::TestWithParam<const char*> {};

TEST_P(WritersScriptsTest, ReadsEveryWord)
{
    const QString name = QString::fromUtf8(GetParam());
    const QByteArray bytes = FormatsTest::fixture(u"writers/"_s + name);
    const bool fdx = name.endsWith(u".fdx"_s);

    const QuirewellDocumentModel model = read(name, bytes);

    const FileWords file = fdx ? fdxWords(bytes) : fountainWords(bytes);
    ASSERT_FALSE(file.script.isEmpty());
    // FDX draws some types in capitals: there a word may change its case.
    EXPECT_EQ(missing(file.script, model.elements, !fdx), QStringList());
    EXPECT_EQ(missingAnywhere(file.titlePage, titlePageWords(model)), QStringList());
    EXPECT_EQ(missingAnywhere(file.summaries, noteWords(model)), QStringList());
}

TEST_P(WritersScriptsTest, ExportsReadBackAsTheyWere)
{
    const QString name = QString::fromUtf8(GetParam());
    const QuirewellDocumentModel model = read(name, FormatsTest::fixture(u"writers/"_s + name));

    const QuirewellDocumentModel viaFountain = read(u"x.fountain"_s, NativeFountainWriter::data(model));
    const QuirewellDocumentModel viaFdx = read(u"x.fdx"_s, NativeFDXWriter::data(model));

    EXPECT_EQ(readBackThroughFountain(model.elements, viaFountain.elements), describe(inFountain(model.elements)));
    EXPECT_EQ(viaFountain.titlePageFields(), model.titlePageFields());
    EXPECT_EQ(FormatsTest::describeNotes(viaFountain.notes), FormatsTest::describeNotes(model.notes));
    EXPECT_EQ(describe(viaFdx.elements), describe(model.elements));
    EXPECT_EQ(viaFdx.titlePageFields(), model.titlePageFields());
    EXPECT_EQ(FormatsTest::describeNotes(viaFdx.notes), FormatsTest::describeNotes(model.notes));
}

INSTANTIATE_TEST_SUITE_P(Scripts, WritersScriptsTest,
                         testing::Values("nemesis.fountain", "podroz.fountain", "tokyo.fountain", "ryzhik.fountain",
                                         "pilot.fountain", "fremde.fountain", "short.fountain", "musical.fountain",
                                         "long-rain.fdx", "night-lines.fdx", "world.fdx", "order.fdx",
                                         "old-export.fdx"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             QString name = QString::fromUtf8(info.param);
                             name.replace(u'.', u'_').replace(u'-', u'_');
                             return name.toStdString();
                         });

} // namespace WritersScriptsTest
