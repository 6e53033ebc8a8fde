// Edits two scripts, one edit every 100 ms, each with a real recovery recorder on the system clock, and
// says so on standard output ("edit <n> <milliseconds since 1970>"), until it is killed. Usage:
// recovery_crash_child <application folder>
#include "model/QuirewellDocumentModel.h"
#include "platform/NativeSystemClock.h"
#include "recovery/ScreenplayRecoveryRecorder.h"
#include "recovery/ScreenplayStores.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdio>
#include <memory>

// One timer drives both scripts from the event loop: each tick changes the models first, then
// tells the recorders, then prints the edit. A printed number therefore means both recorders had
// already been told of that edit, not that it had reached the disk.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: recovery_crash_child <folder>\n");
        return 2;
    }
    const ScreenplayStores stores = ScreenplayStores::inFolder(QString::fromLocal8Bit(argv[1]));
    auto clock = std::make_shared<NativeSystemClock>();

    struct Script {
        QuirewellDocumentModel model;
        std::unique_ptr<ScreenplayRecoveryRecorder> recorder;
    };
    Script scripts[2];
    const QString titles[2] = {QStringLiteral("Crash A"), QStringLiteral("Crash B")};
    for (int i = 0; i < 2; ++i) {
        scripts[i].model = QuirewellDocumentModel::blank(titles[i]);
        scripts[i].model.id = QStringLiteral("crash-%1").arg(i);
        // The snapshot callback keeps this pointer and reads the model as it is when called, so
        // the array must stay in place while the recorders live.
        Script* script = &scripts[i];
        scripts[i].recorder = std::make_unique<ScreenplayRecoveryRecorder>(
            stores,
            [script, title = titles[i]] {
                return std::optional(ScreenplayRecoveryRecorder::Snapshot{script->model, title, {}});
            },
            clock);
    }

    int edits = 0;
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [&] {
        ++edits;
        // Read once per tick, so both recorders and the printed line carry the same time.
        const QDateTime now = clock->now();
        for (Script& script : scripts) {
            // Edit 1 appends an element with id 2, edit 2 one with id 3.
            script.model.elements.append(
                ScreenplayElement(edits + 1, QStringLiteral("action"), QStringLiteral("Edit %1").arg(edits)));
            script.recorder->documentChanged(now);
        }
        std::printf("edit %d %lld\n", edits, static_cast<long long>(now.toMSecsSinceEpoch()));
        // Piped output is buffered, and a kill would lose lines not yet flushed.
        std::fflush(stdout);
    });
    typing.start(100);
    return app.exec();
}
