// Importing a Word file whose main document holds 6, 20 or 60 MB of XML, through the import module as the
// application does. The file is made here, a few hundred kilobytes compressed; "xml_mb" is the size of
// its word/document.xml.
#include "BenchmarkMain.h"
#include "formats/NativeScreenplayFileImport.h"
#include "formats/ZipWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

QString paragraph(const QString& text, double indentInches = 0)
{
    const QString indent =
        indentInches > 0 ? u"<w:pPr><w:ind w:left=\"%1\"/></w:pPr>"_s.arg(int(indentInches * 1440)) : QString();
    return u"<w:p>"_s + indent + u"<w:r><w:t xml:space=\"preserve\">"_s + text + u"</w:t></w:r></w:p>"_s;
}

// Scenes of a heading, action and an exchange of cues and lines, indented as a script typed in Word is,
// until the document part holds `megabytes` of XML.
QByteArray wordScript(int megabytes)
{
    const qsizetype target = qsizetype(megabytes) * 1000 * 1000;
    QString body;
    body.reserve(target + 4096);
    for (int scene = 1; body.size() < target; ++scene) {
        body += paragraph(u"INT. HARBOUR HOUSE - KITCHEN - NIGHT %1"_s.arg(scene));
        body += paragraph(u"Rain on the window. Mara crosses the kitchen and stops at the door."_s);
        for (int turn = 0; turn < 6; ++turn) {
            body += paragraph(turn % 2 ? u"MARA"_s : u"TOMAS"_s, 2.0);
            body += paragraph(turn % 3 ? u"You said that last week."_s : u"Eleven went out. Nine came back."_s, 1.0);
        }
    }
    return ZipWriter::docx(u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                           u"<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                           u"<w:body>"_s
                           + body + u"</w:body></w:document>"_s);
}

void BM_ImportWord(benchmark::State& state)
{
    const int megabytes = int(state.range(0));
    QTemporaryDir folder;
    const QString path = folder.filePath(u"Long.docx"_s);
    const QByteArray bytes = wordScript(megabytes);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
    file.close();
    qsizetype elements = 0;
    int reports = 0;
    for (auto _ : state) {
        const auto imported = NativeScreenplayFileImport::model(path, [&](int, int) { ++reports; });
        if (!imported) {
            state.SkipWithError(qPrintable(imported.error().message() + u' ' + imported.error().detail));
            return;
        }
        elements = imported->model.elements.size();
    }
    state.counters["xml_mb"] = megabytes;
    state.counters["docx_kb"] = double(bytes.size()) / 1000;
    state.counters["elements"] = double(elements);
    state.counters["progress_reports"] = double(reports) / double(state.iterations());
}

} // namespace

BENCHMARK(BM_ImportWord)->Arg(6)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
