/*
 * Connects a shared library to the events after which its lists may be out of date: the
 * application becoming active, a change announced by a source object, and the live connection
 * coming back. `observing` returns an environment holding a function; called with a library, it
 * makes the connections and returns another function that undoes them. The source, the connection
 * and the library are held by QPointer, so one that is destroyed is skipped.
 */
#include "shared_library/NativeSharedLibraryEnvironment.h"

#include "cloud/service/NativeCloudLiveUpdates.h"
#include "shared_keys/NativeWrapScheduler.h"
#include "shared_library/NativeSharedLibrary.h"

#include <QGuiApplication>
#include <QPointer>

namespace {

// For the states live, not live, live, the first sets everLive, the second clears wasLive, and the
// third finds everLive set and wasLive clear and calls cameBack().
void liveState(NativeSharedLibrary& library, NativeCloudLiveUpdates::State state)
{
    // The first live connection counts as nothing; every later return to live counts as coming back.
    const bool live = state == NativeCloudLiveUpdates::State::live;
    if (live) {
        if (!library.wasLive && library.everLive)
            library.cameBack();
        library.everLive = true;
    }
    library.wasLive = live;
}

} // namespace

void NativeSharedLibrary::libraryChangedHeard()
{
    // Read before refresh(), so the trigger depends on the state in which the change was heard,
    // not on what the refresh leaves behind.
    const bool wasEnabled = enabled();
    refresh();
    if (wasEnabled && scheduler())
        scheduler()->trigger();
}

NativeSharedLibraryEnvironment NativeSharedLibraryEnvironment::observing(QObject* libraryChangedSource,
                                                                         NativeCloudLiveUpdates* live)
{
    const QPointer<QObject> source(libraryChangedSource);
    const QPointer<NativeCloudLiveUpdates> connection(live);
    return {[source, connection](NativeSharedLibrary& library) -> std::function<void()> {
        const QPointer<NativeSharedLibrary> held(&library);
        QList<QMetaObject::Connection> connections;
        if (qGuiApp) {
            connections.append(QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, &library,
                                                [held](Qt::ApplicationState state) {
                                                    if (held && state == Qt::ApplicationActive)
                                                        held->cameBack();
                                                }));
        }
        // Connected by name, so the source can be any QObject with this signal. The names are
        // matched at run time: renaming the signal or the slot still compiles but ends the
        // connection.
        if (source) {
            connections.append(
                QObject::connect(source, SIGNAL(sharedLibraryChanged()), &library, SLOT(libraryChangedHeard())));
        }
        if (connection) {
            // The state now, then each change; a repeated state is dropped.
            auto last = std::make_shared<std::optional<NativeCloudLiveUpdates::State>>();
            // `last` is shared between this closure and the copy the connection keeps. A plain
            // captured value would let that copy start empty and deliver the first state again.
            const auto deliver = [held, last](NativeCloudLiveUpdates::State state) {
                if (!held || *last == state)
                    return;
                *last = state;
                liveState(*held, state);
            };
            deliver(connection->state());
            connections.append(QObject::connect(connection, &NativeCloudLiveUpdates::stateChanged, &library, deliver));
        }
        return [connections] {
            for (const QMetaObject::Connection& made : connections)
                QObject::disconnect(made);
        };
    }};
}
