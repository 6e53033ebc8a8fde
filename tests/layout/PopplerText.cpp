/*
 * Runs poppler's pdfinfo, pdftotext and pdftoppm as separate processes and turns their output into
 * page counts, positioned text lines and page pictures. The functions share no state, and each
 * call starts its tool anew on the given file. A tool that can't start, crashes, reports an error
 * or takes over a minute yields an empty result and no message, so callers have to check for one.
 */
#include "PopplerText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace PopplerText {

namespace {

QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished is also false when the program could not be started. The exit status is
    // checked beside the code because a crashed process has no meaningful exit code.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

// A missing or unreadable attribute gives 0.
double number(const QXmlStreamAttributes& attributes, const char* name)
{
    return attributes.value(QLatin1StringView(name)).toDouble();
}

} // namespace

Info info(const QString& pdfPath)
{
    Info result;
    const QString text = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdfPath}));
    // With the multiline option ^ and $ match at each line of the output, so a field is found
    // wherever it stands. A field that isn't found keeps its default.
    const auto pages =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)$"), QRegularExpression::MultilineOption).match(text);
    if (pages.hasMatch())
        result.pages = pages.captured(1).toInt();
    const auto size =
        QRegularExpression(QStringLiteral("^Page size:\\s+(.+)$"), QRegularExpression::MultilineOption).match(text);
    if (size.hasMatch())
        result.pageSize = size.captured(1).trimmed();
    // Blanks and tabs only, unlike the patterns above: \s also matches a line break, so with an
    // empty title it would run on and capture the following line.
    const auto title =
        QRegularExpression(QStringLiteral("^Title:[ \\t]+(.+)$"), QRegularExpression::MultilineOption).match(text);
    if (title.hasMatch())
        result.title = title.captured(1).trimmed();
    return result;
}

QList<Page> pages(const QString& pdfPath)
{
    QList<Page> result;
    // The final "-" sends the result to standard output, which `run` returns.
    QByteArray text = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox-layout"), pdfPath, QStringLiteral("-")});
    // The pages only: pdftotext writes the document's title into the head as it decodes it, a character
    // beyond the Basic Multilingual Plane as bytes that are not UTF-8, which the reader would stop at.
    if (const qsizetype doc = text.indexOf("<doc>"); doc >= 0)
        text = text.mid(doc);
    QXmlStreamReader xml(text);
    // Points into `result`, so it holds only until another line or page is appended. It is set
    // again after each append of a line and cleared at the line's end.
    Line* line = nullptr;
    // A parse error also ends the loop. The text begins at <doc>, so the closing tags after </doc>
    // are such an error, by which time all pages have been read.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto a = xml.attributes();
            if (xml.name() == u"page") {
                result.append({QSizeF(number(a, "width"), number(a, "height")), {}});
            } else if (xml.name() == u"line" && !result.isEmpty()) {
                const QRectF box(QPointF(number(a, "xMin"), number(a, "yMin")),
                                 QPointF(number(a, "xMax"), number(a, "yMax")));
                result.last().lines.append({box, {}});
                line = &result.last().lines.last();
            } else if (xml.name() == u"word" && line) {
                // Reads on through the closing tag of the word, so the next readNext starts after
                // it.
                const QString word = xml.readElementText();
                // One space goes between words and none before the first.
                line->text += line->text.isEmpty() ? word : u' ' + word;
            }
        } else if (xml.isEndElement() && xml.name() == u"line") {
            line = nullptr;
        }
    }
    return result;
}

QList<QByteArray> pageImages(const QString& pdfPath, int dpi)
{
    QTemporaryDir folder;
    QProcess process;
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"), pdfPath,
                   folder.filePath(QStringLiteral("page"))});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    QList<QByteArray> images;
    for (const QString& name : QDir(folder.path()).entryList(QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        // One unreadable file empties the whole result, so a list that is returned never silently
        // lacks a page.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        images.append(file.readAll());
    }
    return images;
}

} // namespace PopplerText
