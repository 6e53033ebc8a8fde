// A script this application exported as PDF comes back from the PDF import as it was written: a line of
// Hebrew, drawn letter by letter from the left in a font of other heights than Courier's, reads in the
// order it was written, its comma and question mark in it; a line with an emoji, drawn in a fallback face
// (Symbola, from scripts/install-deps), stays one line with its emoji; the lines around them keep their
// types; and the title reads as it was typed.
#include "FormatsTestSupport.h"

#include "formats/NativeScreenplayFileImport.h"
#include "layout/ScreenplayPdfExport.h"
#include "model/QuirewellDocumentModel.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The script exported to a PDF in the folder and imported back, element by element as "type:text".
QStringList roundTrip(const QuirewellDocumentModel& model, const QTemporaryDir& folder)
{
    const QString path = folder.filePath(u"Night Owl.pdf"_s);
    const auto written = ScreenplayPdfExport::write(model, path);
    EXPECT_TRUE(written.has_value()) << (written ? "" : written.error().message().toStdString());

    const auto imported = NativeScreenplayFileImport::importScreenplay(path);

    EXPECT_TRUE(imported.has_value()) << (imported ? ""
                                                   : qPrintable(imported.error().message() + u' '
                                                                + imported.error().detail));
    return imported ? FormatsTest::describe(imported->result.elements) : QStringList();
}

TEST(ExportedPdfImport, AHebrewLineComesBackAsItWasWritten)
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Night Owl"_s);
    model.elements = {
        ScreenplayElement(1, u"scene"_s, u"INT. DINER - NIGHT"_s),
        ScreenplayElement(2, u"action"_s, u"The sign over the counter reads:"_s),
        ScreenplayElement(3, u"action"_s, u"שלום, מה שלומך?"_s),
        ScreenplayElement(4, u"action"_s, u"Mara waves at the cook."_s),
        ScreenplayElement(5, u"character"_s, u"MARA"_s),
        ScreenplayElement(6, u"dialogue"_s, u"Two coffees, please."_s),
    };
    QTemporaryDir folder;

    const QStringList elements = roundTrip(model, folder);

    EXPECT_EQ(elements,
              (QStringList{u"scene:INT. DINER - NIGHT"_s, u"action:The sign over the counter reads:"_s,
                           u"action:שלום, מה שלומך?"_s, u"action:Mara waves at the cook."_s, u"character:MARA"_s,
                           u"dialogue:Two coffees, please."_s}))
        << qPrintable(elements.join(u" | "_s));
}

// Each line as an action between two others, and as a line of dialogue: it comes back as one element of
// its own text, whatever script or font drew it.
TEST(ExportedPdfImport, LinesOfEveryScriptComeBackWhole)
{
    const struct {
        const char* name;
        QString line;
    } cases[] = {
        {"Hebrew", u"שלום, מה שלומך?"_s},
        {"Hebrew with a Latin word", u"קובץ FDX במחסן."_s},
        {"Latin with Hebrew inside", u"The sign reads שלום עולם in blue."_s},
        {"an emoji", u"She smiles 🙂 and leaves."_s},
        {"emoji at the end, one a cluster of four", u"She leaves. 🙂👍🏽"_s},
        {"an emoji in Hebrew", u"שלום 🙂 עולם"_s},
        {"accented letters", u"Zoë crosses the café, déjà vu."_s},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Night Owl"_s);
        model.elements = {
            ScreenplayElement(1, u"scene"_s, u"INT. DINER - NIGHT"_s),
            ScreenplayElement(2, u"action"_s, u"The cook looks up."_s),
            ScreenplayElement(3, u"action"_s, each.line),
            ScreenplayElement(4, u"action"_s, u"Mara waves at the cook."_s),
            ScreenplayElement(5, u"character"_s, u"MARA"_s),
            ScreenplayElement(6, u"dialogue"_s, each.line),
            ScreenplayElement(7, u"action"_s, u"She sits."_s),
        };
        QTemporaryDir folder;

        const QStringList elements = roundTrip(model, folder);

        EXPECT_EQ(elements,
                  (QStringList{u"scene:INT. DINER - NIGHT"_s, u"action:The cook looks up."_s, u"action:"_s + each.line,
                               u"action:Mara waves at the cook."_s, u"character:MARA"_s, u"dialogue:"_s + each.line,
                               u"action:She sits."_s}))
            << qPrintable(elements.join(u" | "_s));
    }
}

// The title page prints the title in capitals; the imported script has it as the writer typed it, from
// the file's own title, also where capitals are longer than the letters typed.
TEST(ExportedPdfImport, TheTitleReadsAsItWasTyped)
{
    const QString titles[] = {u"Night Owl"_s, u"Die Straße nach Süden"_s, u"The iPhone Years"_s, u"The Owl 🦉"_s};
    for (const QString& title : titles) {
        SCOPED_TRACE(title.toStdString());
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(title);
        model.elements = {ScreenplayElement(1, u"scene"_s, u"INT. DINER - NIGHT"_s),
                          ScreenplayElement(2, u"action"_s, u"The cook looks up."_s)};
        QTemporaryDir folder;
        const QString path = folder.filePath(u"draft.pdf"_s);
        ASSERT_TRUE(ScreenplayPdfExport::write(model, path).has_value());

        const auto imported = NativeScreenplayFileImport::model(path);

        ASSERT_TRUE(imported.has_value()) << qPrintable(imported.error().message());
        EXPECT_EQ(imported->model.meta.title, title);
        EXPECT_EQ(imported->model.titlePageFields().value(u"title"_s), title);
        EXPECT_EQ(FormatsTest::describe(imported->model.elements),
                  (QStringList{u"scene:INT. DINER - NIGHT"_s, u"action:The cook looks up."_s}));
    }
}

} // namespace
