#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

#include <functional>

// Remembers a derivation of cue texts (a name taken out of a cue), so that an expression runs once per
// distinct text rather than once per cue and keystroke. Keyed by the text's exact code units; cleared
// whole when it would grow past `capacity` entries. Safe from any thread; `work` never runs under the
// lock, so two threads may derive one text at once, with equal results.
class CueNameMemo {
public:
    static constexpr qsizetype capacity = 4096;

    explicit CueNameMemo(std::function<QString(const QString&)> work);

    QString name(const QString& text);
    qsizetype count() const;

private:
    mutable QMutex m_lock;
    QHash<QString, QString> m_names;
    const std::function<QString(const QString&)> m_work;
};
