#pragma once

#include "model/ScreenplayElement.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ScreenplayDocument;

// What a script window asks of the Listen and Analysis tools that live in later areas. Those areas
// implement these and hand them to the window through ScreenplayWindowServices; the window never depends
// on them. Until an area installs its own, a window has the absent forms (ScreenplayWindowServices):
// Listen and Analysis off, nothing playing, nothing to invalidate. Main thread only.

// The audio player of a window's Listen model.
class DocumentListenPlayer : public QObject {
    Q_OBJECT

public:
    enum class Status {
        Idle,
        Loading,
        Playing,
        Buffering,
        Paused,
        Ended
    };

    using QObject::QObject;

    virtual Status status() const = 0;
    // Halts the audio output and reports the status `Paused`.
    virtual void pause() = 0;
    // Ends playback: cancels loads, stops the output and the clock; the status becomes `Idle`.
    virtual void stop() = 0;
    // The shared script's id at the service; none for a script that is not shared.
    virtual void setSharedDocumentID(const std::optional<QString>& id) = 0;
    // Runs when the service refuses Listen for a shared script; replaces the action set before.
    virtual void setOnSharedRefusal(std::function<void()> action) = 0;
    // The element being read aloud.
    virtual std::optional<qint64> speakingElementID() const = 0;

    // Audio is sounding or about to (waiting for more audio).
    static bool isListening(Status status) { return status == Status::Playing || status == Status::Buffering; }

Q_SIGNALS:
    void statusChanged();
    void speakingElementChanged();
};

// The Listen model of one window.
class DocumentListenModel : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual DocumentListenPlayer& player() = 0;
    // Raised by one to void work started earlier.
    virtual void raiseGeneration() = 0;
    virtual void stopPreview() = 0;
    virtual void setPreparing(bool preparing) = 0;
    // The studio voices are the chosen engine.
    virtual bool usesStudioVoices() const = 0;
    // Allows or forbids studio voices; when they become forbidden while chosen, playback stops and the
    // model moves to on-device voices for `elements`. Runs its work later on the main thread.
    virtual void setStudioAllowed(bool allowed, const QList<ScreenplayElement>& elements) = 0;
    // Switches the model to another document id.
    virtual void adopt(const QString& documentID) = 0;
};

// The Analysis model of one window.
class DocumentAnalysisModel : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void setDocumentID(const QString& documentID) = 0;
    // Cancels polling and resets the phase.
    virtual void invalidate() = 0;
    virtual void setOnSharedRefusal(std::function<void()> action) = 0;
    // Gives the model the document id to use with the service, or none.
    virtual void setResolveIdentity(std::function<std::optional<QString>()> resolver) = 0;
};

// The window-level switch of Listen and Analysis in a shared script.
class DocumentSharedTools : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Someone on the shared script turned the tools off, or the service refused them.
    virtual bool hidden() const = 0;
    // A message the window shows as a banner until the writer dismisses it.
    virtual std::optional<QString> notice() const = 0;
    virtual void setNotice(const std::optional<QString>& notice) = 0;
    // Follows the document's shared window and keeps `hidden` and `notice` up to date.
    virtual void follow(ScreenplayDocument& document) = 0;
    // The service refused the tools for a shared script; nothing for any other script.
    virtual void refusedByServer() = 0;

Q_SIGNALS:
    void hiddenChanged(bool hidden);
    void noticeChanged();
};

// The writer's Listen and Analysis opt-in, one for the application.
class ListenAndAnalysisSwitch : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // This computer's choice.
    virtual bool isOnThisComputer() const = 0;
    // The account's value; none until it is known.
    virtual std::optional<bool> accountEnabled() const = 0;
    bool isEnabled() const { return isOnThisComputer() && accountEnabled() != false; }

Q_SIGNALS:
    void changed();
};
