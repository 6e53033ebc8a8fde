#pragma once

#include <QList>
#include <QPointer>

class QObject;

// The windows of one open script: its main windows, and the windows that read it besides them (the title
// page, the navigator, Earlier Versions). They belong to the script: each closes with it, and a reading
// window left open would take edits that nothing saves.
class ScriptWindows {
public:
    enum class Reading {
        TitlePage,
        Navigator,
        EarlierVersions
    };

    ScriptWindows() = default;
    ScriptWindows(const ScriptWindows&) = delete;
    ScriptWindows& operator=(const ScriptWindows&) = delete;
    ~ScriptWindows() { deleteAll(); }

    void addMain(QObject* window) { m_main.append(window); }
    // The main windows still open.
    QList<QObject*> main() const;

    // Gives the script a window that reads it, closing the one it replaces.
    void setReading(Reading kind, QObject* window);
    QObject* reading(Reading kind) const;

    // Closes the title-page and navigator windows (a shared script emptied or blocked).
    void closeReading();
    // Closes every window of the script.
    void closeAll();
    // Deletes every window now: a script that goes without closing still takes its windows along.
    void deleteAll();

private:
    QPointer<QObject>& slot(Reading kind);
    static void release(QObject* window);

    QList<QPointer<QObject>> m_main;
    QPointer<QObject> m_titlePage;
    QPointer<QObject> m_navigator;
    QPointer<QObject> m_earlierVersions;
};
