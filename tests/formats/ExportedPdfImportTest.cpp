// A script this application exported as PDF comes back from the PDF import as it was written: a line of
// Hebrew, drawn letter by letter from the left in a font of other heights than Courier's, reads in the
// order it was written, its comma and question mark in it, and the lines around it keep their types.
#include "formats/NativeScreenplayFileImport.h"
#include "layout/ScreenplayPdfExport.h"
#include "model/QuirewellDocumentModel.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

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
    const QString path = folder.filePath(u"Night Owl.pdf"_s);
    const auto written = ScreenplayPdfExport::write(model, path);
    ASSERT_TRUE(written.has_value()) << written.error().message().toStdString();

    const auto imported = NativeScreenplayFileImport::importScreenplay(path);

    ASSERT_TRUE(imported.has_value()) << qPrintable(imported.error().message() + u' ' + imported.error().detail);
    QStringList elements;
    for (const ScreenplayElement& element : imported->result.elements)
        elements.append(element.type() + u':' + element.text());
    EXPECT_EQ(elements, (QStringList{u"scene:INT. DINER - NIGHT"_s, u"action:The sign over the counter reads:"_s,
                                     u"action:שלום, מה שלומך?"_s, u"action:Mara waves at the cook."_s,
                                     u"character:MARA"_s, u"dialogue:Two coffees, please."_s}))
        << qPrintable(elements.join(u" | "_s));
}

} // namespace
