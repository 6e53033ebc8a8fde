// The Word and PDF import module as the application meets it: a process that links neither Poppler nor
// Tesseract maps them only once the first import loads the module, which then reads a scanned page.
#include "formats/FileImportModule.h"
#include "formats/NativeScreenplayFileImport.h"

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

bool mapped(QByteArrayView library)
{
    QFile maps(u"/proc/self/maps"_s);
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// A US-letter PDF holding only a picture of a few script lines: no text layer.
void writeScan(const QString& path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF());
    writer.setResolution(72);
    QPainter painter(&writer);
    QImage image(612 * 3, 792 * 3, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter picture(&image);
    QFont font(u"Courier Prime"_s);
    font.setPixelSize(36);
    picture.setFont(font);
    picture.setPen(Qt::black);
    picture.drawText(QPointF(108 * 3, 100 * 3), u"INT. HOUSE - DAY"_s);
    picture.drawText(QPointF(108 * 3, 124 * 3), u"Rain on the window."_s);
    picture.drawText(QPointF(259.2 * 3, 148 * 3), u"MARA"_s);
    picture.drawText(QPointF(180 * 3, 160 * 3), u"Not yet."_s);
    picture.end();
    painter.drawImage(QRectF(0, 0, 612, 792), image);
}

TEST(ImportModule, TheFirstImportMapsTheReadersAndRecognisesAScan)
{
    QTemporaryDir folder;
    const QString scan = folder.filePath(u"scan.pdf"_s);
    writeScan(scan);
    // (OpenMP is mapped from the start in any case: Qt's hashing library needs it.)
    const bool mappedBefore = mapped("libpoppler") || mapped("libtesseract") || mapped("libcurl")
        || mapped(FileImportModule::fileName().toUtf8());

    const auto imported = NativeScreenplayFileImport::importScreenplay(scan);

    EXPECT_FALSE(mappedBefore);
    ASSERT_TRUE(imported.has_value()) << qPrintable(imported.error().message() + u' ' + imported.error().detail);
    EXPECT_TRUE(imported->readFromImage);
    QStringList elements;
    for (const ScreenplayElement& element : imported->result.elements)
        elements.append(element.typeName() + u':' + element.text());
    EXPECT_TRUE(elements.contains(u"scene:INT. HOUSE - DAY"_s)) << qPrintable(elements.join(u" | "_s));
    EXPECT_TRUE(elements.contains(u"character:MARA"_s)) << qPrintable(elements.join(u" | "_s));
    EXPECT_TRUE(mapped("libpoppler"));
    EXPECT_TRUE(mapped("libtesseract"));
}

} // namespace
