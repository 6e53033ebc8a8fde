/*
 * Keeps track of a script's windows through QPointer, so a window destroyed elsewhere reads as
 * null here. Windows leave in two ways: `release` closes one and defers its deletion, while
 * `deleteAll` destroys them at once. The closing methods empty their members before touching the
 * windows, so a handler that calls back in does not find them again.
 */
#include "document/ScriptWindows.h"

#include <QMetaObject>
#include <QObject>

#include <utility>

void ScriptWindows::deleteAll()
{
    for (const QPointer<QObject>& window : std::exchange(m_main, {}))
        delete window.data();
    delete m_titlePage.data();
    delete m_navigator.data();
    delete m_earlierVersions.data();
}

QList<QObject*> ScriptWindows::main() const
{
    QList<QObject*> result;
    for (const QPointer<QObject>& window : m_main) {
        if (window)
            result.append(window.data());
    }
    return result;
}

QPointer<QObject>& ScriptWindows::slot(Reading kind)
{
    switch (kind) {
    case Reading::TitlePage:
        return m_titlePage;
    case Reading::Navigator:
        return m_navigator;
    case Reading::EarlierVersions:
        break;
    }
    return m_earlierVersions;
}

void ScriptWindows::setReading(Reading kind, QObject* window)
{
    QPointer<QObject>& held = slot(kind);
    // Giving the window already held must not close it, hence the comparison.
    if (held && held != window)
        release(held.data());
    held = window;
}

QObject* ScriptWindows::reading(Reading kind) const
{
    // `slot` only picks a member, so casting const away changes nothing.
    return const_cast<ScriptWindows*>(this)->slot(kind).data();
}

void ScriptWindows::closeReading()
{
    release(std::exchange(m_titlePage, nullptr).data());
    release(std::exchange(m_navigator, nullptr).data());
}

void ScriptWindows::closeAll()
{
    for (const QPointer<QObject>& window : std::exchange(m_main, {}))
        release(window.data());
    closeReading();
    release(std::exchange(m_earlierVersions, nullptr).data());
}

void ScriptWindows::release(QObject* window)
{
    // Closed now, deleted at the next turn of the event loop, so a window that asked for the close from
    // one of its own handlers is not deleted under it.
    if (!window)
        return;
    // Windows are held as plain QObjects, so `close()` is looked up by name; one without it is
    // only deleted.
    if (window->metaObject()->indexOfMethod("close()") >= 0)
        QMetaObject::invokeMethod(window, "close", Qt::DirectConnection);
    window->deleteLater();
}
