// The whole conversion as one process, for comparison with the reference converter's command line:
// start, read a .fountain file, lay it out, write its PDF (title page first), exit. It links only
// formats, layout and model, and runs on the offscreen platform unless the environment names one.
//
//   fountain_to_pdf SOURCE.fountain OUTPUT.pdf
//   fountain_to_pdf --write-sample SOURCE.fountain [PAGES]   (a script bench_fountain_pdf converts: the even
//   120-page one, or the varied one at PAGES pages)
#include "BenchScripts.h"
#include "formats/fountain/NativeFountainParser.h"
#include "formats/fountain/NativeFountainWriter.h"
#include "layout/ScreenplayDocumentPrintView.h"
#include "layout/ScreenplayPdfExport.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "fountain_to_pdf: %s\n", qPrintable(message));
    return 1;
}

int writeSample(const QString& path, int pages)
{
    QuirewellDocumentModel model = pages > 0 ? QwBench::realisticScript(pages) : QwBench::harbourScript();
    model.updateTitlePageField(u"authors"_s, u"Ann Writer"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(NativeFountainWriter::data(model)) < 0)
        return fail(u"cannot write %1: %2"_s.arg(path, file.errorString()));
    return 0;
}

int convert(const QString& source, const QString& output)
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return fail(u"cannot read %1: %2"_s.arg(source, file.errorString()));
    const auto model = NativeFountainParser::parse(file.readAll(), source);
    if (!model)
        return fail(model.error().message());
    const auto written = ScreenplayPdfExport::write(*model, output);
    if (!written)
        return fail(written.error().message());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(u"Quirewell"_s);
    const QStringList arguments = QGuiApplication::arguments();
    if ((arguments.size() == 3 || arguments.size() == 4) && arguments[1] == u"--write-sample")
        return writeSample(arguments[2], arguments.size() == 4 ? arguments[3].toInt() : 0);
    if (arguments.size() == 3 && !arguments[1].startsWith(u"--"))
        return convert(arguments[1], arguments[2]);
    return fail(u"usage: fountain_to_pdf SOURCE.fountain OUTPUT.pdf | --write-sample SOURCE.fountain [PAGES]"_s);
}
