#include "LineCommandRunner.h"

#include <QPointer>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

using namespace Qt::StringLiterals;

LineCommandRunner::LineCommandRunner(Handler handler)
    : m_handler(std::move(handler))
{}

void LineCommandRunner::readStandardInput()
{
    // Blocking reads stay off the main thread; each line is handed over in order. The program leaves with
    // _Exit while the reader may still wait on stdin, so the thread is never joined.
    std::thread reader([this] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString text = QString::fromStdString(line);
            QMetaObject::invokeMethod(
                this, [this, text] { received(text); }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            this, [this] { received(u"quit"_s); }, Qt::QueuedConnection);
    });
    reader.detach();
}

void LineCommandRunner::answer(QString line)
{
    line.replace(u'\n', u' ').replace(u'\r', u' ');
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void LineCommandRunner::received(const QString& line)
{
    m_lines.enqueue(line);
    if (!m_running)
        next();
}

void LineCommandRunner::next()
{
    if (m_lines.isEmpty())
        return;
    m_running = true;
    run(m_lines.dequeue());
}

QCoro::Task<void> LineCommandRunner::run(QString line)
{
    const QPointer self(this);
    auto running = m_handler(std::move(line));
    const Answer reply = co_await std::move(running);
    if (!self || reply.end)
        co_return;
    answer(reply.text);
    m_running = false;
    next();
}
