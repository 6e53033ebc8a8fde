// Opens the script at argv[1] and saves it over and over through the document, each time with a new
// first line ("Save N"), printing "saving N" before each save and "saved N" once it is written. A test
// kills it at random moments and checks that the file always reads back whole.
#include "layout/ScreenplayMeasure.h"
#include "document/ScreenplayDocumentController.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

QCoro::Task<int> saveForever(ScreenplayDocumentController& controller, QString path)
{
    auto opening = controller.openDocument(path, false);
    auto opened = co_await opening;
    if (!opened) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.error().detail));
        co_return 1;
    }
    ScreenplayDocument* document = opened->document;
    for (int round = 1;; ++round) {
        QList<ScreenplayElement> elements = document->model().elements;
        elements.first().setText(QStringLiteral("Save %1").arg(round));
        document->replaceElements(elements);
        std::printf("saving %d\n", round);
        std::fflush(stdout);
        auto saving = document->save(path, document->fileType(), ScreenplayDocument::SaveOperation::Save);
        auto saved = co_await saving;
        if (!saved) {
            std::fprintf(stderr, "%s\n", qPrintable(saved.error().detail));
            co_return 1;
        }
        std::printf("saved %d\n", round);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: document_save_loop <script.qwg>\n");
        return 2;
    }
    ScreenplayDocumentServices services;
    services.measure = ScriptMeasure(ScreenplayMeasure());
    ScreenplayDocumentController controller(services);
    QTimer::singleShot(0, [&] {
        QCoro::connect(saveForever(controller, QString::fromLocal8Bit(argv[1])), &app,
                       [](int code) { QCoreApplication::exit(code); });
    });
    return QCoreApplication::exec();
}
