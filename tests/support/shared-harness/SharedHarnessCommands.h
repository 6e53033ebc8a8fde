#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class SharedHarnessSession;
class SharedHarnessWordPaints;

// The harness's commands: what a writer does in the window (typing, keys, pastes, undo, caret moves),
// what the window shows (the text view's lines, the others' carets on the overlay), the clock, and
// monotonic stamps of the moment an input was given and of the paint that first showed its effect (one
// awaited paint, or every word of a pattern), the process id and what it logged.
class SharedHarnessCommands final : public QObject {
    Q_OBJECT

public:
    explicit SharedHarnessCommands(std::shared_ptr<SharedHarnessSession> session);
    ~SharedHarnessCommands() override;

    // One command line (without its name) to one answer line ("ok ..." or "error ...").
    QCoro::Task<QString> run(QString name, QString argument);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the next paint must show to be stamped.
    struct Awaited {
        QString text;   // a line of the text view holds it
        QString userId; // or this collaborator's caret stands here
        qsizetype line = 0;
        qsizetype offset = 0;
    };

    QCoro::Task<QString> query(QString name, QString argument);
    QString act(const QString& name, const QString& argument);
    std::optional<qsizetype> position(qsizetype line, qsizetype offset) const;
    QString where(qsizetype location) const;
    QString viewLines() const;
    void watchPaints();
    bool shows(const Awaited& awaited) const;

    std::shared_ptr<SharedHarnessSession> m_session;
    std::optional<Awaited> m_awaited;
    std::optional<qint64> m_painted;
    QPointer<QWidget> m_watchedOverlay;
    QPointer<SharedHarnessWordPaints> m_wordPaints;
};
