#include "app/QuirewellTerminationGate.h"

#include "app/AppLog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

QuirewellTerminationGate::QuirewellTerminationGate(Ask ask, Quit quit, QObject* parent)
    : QObject(parent)
    , m_ask(std::move(ask))
    , m_quit(quit ? std::move(quit) : Quit(&QCoreApplication::quit))
{}

void QuirewellTerminationGate::install()
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool QuirewellTerminationGate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Quit)
        return QObject::eventFilter(watched, event);
    switch (m_state) {
    case State::quitting:
        letThrough();
        return false;
    case State::waiting:
        return true; // already deferred: the reply decides
    case State::idle:
        break;
    }
    m_state = State::waiting;
    m_asking = true;
    const Answer answer = m_ask();
    m_asking = false;
    if (answer == Answer::now && m_state == State::waiting)
        m_state = State::quitting;
    // A deferred request may have been answered while it was asked.
    if (m_state == State::quitting) {
        letThrough();
        return false;
    }
    return true;
}

void QuirewellTerminationGate::reply(bool quit)
{
    if (m_state != State::waiting) {
        qCWarning(lcApp) << "a reply to quitting with no quit waiting";
        return;
    }
    m_state = quit ? State::quitting : State::idle;
    if (quit && !m_asking)
        m_quit();
}

void QuirewellTerminationGate::letThrough()
{
    // When the quit goes ahead the event loop ends before this runs; when a window refuses to
    // close it runs, and the next request is asked about afresh.
    QTimer::singleShot(0, this, [this] {
        if (m_state == State::quitting)
            m_state = State::idle;
    });
}
