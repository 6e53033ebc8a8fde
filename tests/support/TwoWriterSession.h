#pragma once

// Two writers on two computers with one shared script open: Ada and Ben, each signed in at one reference
// service (a child on loopback) and each an instance of the shared harness (SharedHarness.h) in a child process
// with a home folder and runtime folder of its own, started here (the programs that link this need no
// QW_SHARED_HARNESS of their own). A test fixture holds one and drives both instances over
// their command lines; every helper here fails the running test (GoogleTest) when an instance answers with
// anything but "ok". Link Qw::test_two_writers.

#include "support/ReferenceService.h"

#include <QString>
#include <QStringList>

#include <memory>

class SharedHarness;

class TwoWriterSession {
public:
    // The script both open: its shared id, the key seed both instances make its keys from, and the file of its
    // lines kept beside the test (a JSON array of [type, text] pairs; none: the harness's own three lines).
    struct Script {
        QString id;
        quint32 seed = 0;
        QString file;
    };

    // Signs both writers in (ada@example.com, ben@example.com); no instance runs yet.
    TwoWriterSession();
    ~TwoWriterSession();

    // Sets up encryption for both accounts, then Ada shares the script inviting Ben and opens it, Ben opens it
    // after her, and both relay links are live. Call it as ASSERT_NO_FATAL_FAILURE(open(script)).
    void open(const Script& script);
    // The steps of `open` one by one, for a test that goes between them.
    void enrollBoth();
    // Ada's instance, with `extra` arguments (--share, --invite, --script), ready.
    void startAda(const Script& script, const QStringList& extra);
    void startBen(const Script& script);

    // The answer after "ok"; a test failure on anything else.
    QString ask(SharedHarness& writer, const QString& command);
    // Each command in turn.
    void run(SharedHarness& writer, const QStringList& commands);
    // The instance asks `query` again until the answer reads `answer` (the harness's "wait").
    void waitFor(SharedHarness& writer, const QString& query, const QString& answer);
    // What the writer typed reaches the engine and, the seal delay stepped over, the service.
    void send(SharedHarness& writer);
    // Both windows, both documents and both engines hold these lines.
    void bothShow(const QStringList& lines);
    // The same with each line's type ("type: text"), and both writers have nothing left to send: no window
    // rewrites what it was sent.
    void bothShowTyped(const QStringList& lines);
    // The receiver has heard the writer's newest presence, then shows it once its reports are due.
    void seen(SharedHarness& receiver, const ReferenceService::Account& writer, const QString& presence);

    // A picture of the writer's window, `name` in the artifact folder; a test failure when none was saved.
    void picture(SharedHarness& writer, const QString& name);
    // A picture of each running writer's window: "<step>-ada.png", "<step>-ben.png".
    void pictures(const QString& step);
    // `name` in the two-writer tests' artifact folder.
    static QString artifact(const QString& name);
    // The lines as the harness's queries answer them (a compact JSON array).
    static QString linesJson(const QStringList& lines);

    ReferenceService service;
    ReferenceService::Account ada;
    ReferenceService::Account ben;
    std::unique_ptr<SharedHarness> adas;
    std::unique_ptr<SharedHarness> bens;
};
