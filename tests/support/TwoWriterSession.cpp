/*
 * Drives two harness processes against one reference service, so that a test can type in one and
 * check what the other shows. Enrolling comes first, then Ada's start, which shares the script,
 * then Ben's; the helpers after that dereference the instances and need them running. Nearly
 * everything passes through ask(), which turns a missing answer into a test failure, and waitFor()
 * builds on it by letting the harness do the polling. Both instances run on a manual clock, so
 * helpers step time on with "clock" commands.
 */
#include "support/TwoWriterSession.h"

#include "support/SharedHarness.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The accounts are made by the service, so this relies on `service` being declared before them in
// the class.
TwoWriterSession::TwoWriterSession()
    : ada(service.signIn(u"ada@example.com"_s, u"Ada"_s))
    , ben(service.signIn(u"ben@example.com"_s, u"Ben"_s))
{}

// Defined here because the header only forward-declares SharedHarness, and deleting the instances
// needs the complete type.
TwoWriterSession::~TwoWriterSession() = default;

void TwoWriterSession::open(const Script& script)
{
    // A failed ASSERT returns only from the function it stands in; the wrapper makes open() stop
    // too, before it uses an instance that never became ready.
    ASSERT_NO_FATAL_FAILURE(enrollBoth());
    QStringList extra{u"--share"_s, u"ada@example.com"_s, u"--invite"_s, u"ben@example.com"_s};
    if (!script.file.isEmpty())
        extra += {u"--script"_s, script.file};
    ASSERT_NO_FATAL_FAILURE(startAda(script, extra));
    ASSERT_NO_FATAL_FAILURE(startBen(script));
    waitFor(*adas, u"relay?"_s, u"live"_s);
    waitFor(*bens, u"relay?"_s, u"live"_s);
}

void TwoWriterSession::enrollBoth()
{
    ASSERT_EQ(service.enrollEncryption(ada.token), 201);
    ASSERT_EQ(service.enrollEncryption(ben.token), 201);
}

void TwoWriterSession::startAda(const Script& script, const QStringList& extra)
{
    adas = std::make_unique<SharedHarness>(service.baseUrl(), SharedHarness::Writer{ada.token, ada.userId}, script.id,
                                           script.seed, SharedHarness::Clock::manual, extra);
    ASSERT_EQ(adas->ready(), u"ready"_s);
}

void TwoWriterSession::startBen(const Script& script)
{
    bens = std::make_unique<SharedHarness>(service.baseUrl(), SharedHarness::Writer{ben.token, ben.userId}, script.id,
                                           script.seed, SharedHarness::Clock::manual);
    ASSERT_EQ(bens->ready(), u"ready"_s);
}

QString TwoWriterSession::ask(SharedHarness& writer, const QString& command)
{
    // A failure here does not end the test: the caller gets an empty string and goes on.
    const auto answer = writer.ask(command);
    EXPECT_TRUE(answer.has_value()) << writer.failed.toStdString();
    return answer.value_or(QString());
}

void TwoWriterSession::run(SharedHarness& writer, const QStringList& commands)
{
    for (const QString& command : commands)
        ask(writer, command);
}

void TwoWriterSession::waitFor(SharedHarness& writer, const QString& query, const QString& answer)
{
    // For example, "relay?" and "live" become the command "wait relay? => live".
    ask(writer, u"wait "_s + query + u" => "_s + answer);
}

void TwoWriterSession::send(SharedHarness& writer)
{
    // The order matters: the clock is stepped only once the typing has been taken in, and the last
    // wait holds until nothing is left under way.
    waitFor(writer, u"idle?"_s, u"1"_s);
    ask(writer, u"clock 0.3"_s);
    waitFor(writer, u"busy?"_s, u"0 0 0"_s);
}

void TwoWriterSession::bothShow(const QStringList& lines)
{
    for (SharedHarness* writer : {adas.get(), bens.get()}) {
        for (const QString& query : {u"view?"_s, u"text?"_s, u"engine?"_s})
            waitFor(*writer, query, linesJson(lines));
    }
}

void TwoWriterSession::bothShowTyped(const QStringList& lines)
{
    for (SharedHarness* writer : {adas.get(), bens.get()}) {
        for (const QString& where : {u"view"_s, u"text"_s, u"engine"_s})
            waitFor(*writer, u"typed? "_s + where, linesJson(lines));
    }
    // Asked once, without waiting: by now all lines match, so a writer that is not idle has
    // something more to send.
    for (SharedHarness* writer : {adas.get(), bens.get()})
        EXPECT_EQ(ask(*writer, u"idle?"_s), u"1"_s);
}

void TwoWriterSession::seen(SharedHarness& receiver, const ReferenceService::Account& writer, const QString& presence)
{
    waitFor(receiver, u"heard? "_s + writer.userId, presence);
    ask(receiver, u"clock 0.1"_s);
}

void TwoWriterSession::picture(SharedHarness& writer, const QString& name)
{
    const QString file = artifact(name);
    ask(writer, u"png "_s + file);
    // QFileInfo gives size 0 for a missing file, so this catches both an unsaved and an empty
    // picture.
    EXPECT_GT(QFileInfo(file).size(), 0) << file.toStdString();
}

void TwoWriterSession::pictures(const QString& step)
{
    for (const auto& [writer, name] : {std::pair{adas.get(), u"ada"_s}, std::pair{bens.get(), u"ben"_s}}) {
        // An instance not started yet is null and skipped, so this also works between the steps of
        // open().
        if (writer)
            picture(*writer, step + u'-' + name + u".png"_s);
    }
}

QString TwoWriterSession::artifact(const QString& name)
{
    const QString folder = QwTest::artifactDir() + u"/shared_twoinstance"_s;
    QDir().mkpath(folder);
    return folder + u'/' + name;
}

QString TwoWriterSession::linesJson(const QStringList& lines)
{
    // The lines "A" and "B" become ["A","B"]; the compact form has no line breaks, so it fits in a
    // one-line command.
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(lines)).toJson(QJsonDocument::Compact));
}
