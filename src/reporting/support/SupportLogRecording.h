#pragma once

#include <QDateTime>
#include <QString>

// Keeps a short trace of a failure: a dotted error name and when it happened. Safe from any thread.
class SupportLogRecording {
public:
    virtual ~SupportLogRecording() = default;
    virtual void record(const QString& errorName, const QDateTime& at) = 0;
};
