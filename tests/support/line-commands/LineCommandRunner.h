#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQueue>
#include <QString>

#include <functional>

// The stdin side of the test programs that stand in for another computer: one command per line, run one
// after another (a line waits until the one before it has answered), each answered by one line on stdout.
class LineCommandRunner : public QObject {
public:
    // One line's answer; `end` when the program is ending and nothing more is read or answered.
    struct Answer {
        QString text;
        bool end = false;
    };
    using Handler = std::function<QCoro::Task<Answer>(QString line)>;

    explicit LineCommandRunner(Handler handler);

    // Starts reading stdin on a thread of its own; its end queues "quit".
    void readStandardInput();

    // Writes one answer line (line breaks inside it become spaces) and flushes it.
    static void answer(QString line);

private:
    void received(const QString& line);
    void next();
    QCoro::Task<void> run(QString line);

    Handler m_handler;
    QQueue<QString> m_lines;
    bool m_running = false;
};
