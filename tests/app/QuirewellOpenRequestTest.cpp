/*
 * Checks how an open request is read from command-line arguments and how it survives being
 * encoded. fromArguments() resolves file names against a given folder and keeps recognised links
 * as they are; encoded() and decoded() must give back an equal request or nothing at all.
 */
#include "app/QuirewellOpenRequest.h"

#include <QDir>

#include <gtest/gtest.h>

TEST(QuirewellOpenRequest, sortsArgumentsIntoFilesAndLinks)
{
    // The folder is not created: the expected results follow from joining and cleaning paths.
    const QString home = QDir::cleanPath(QDir::tempPath() + QStringLiteral("/writer"));

    const auto request = QuirewellOpenRequest::fromArguments(
        {QStringLiteral("Pilot.qwg"), QStringLiteral("../shared/Notes:v2.fountain"), QStringLiteral("--verbose"),
         QStringLiteral("https://cloud.example.test/documents/x"),
         QStringLiteral("quirewell://cloud.example.test/documents/x"),
         QStringLiteral("file:///srv/scripts/Draft%20Two.fdx"), QStringLiteral("javascript:alert(1)"), QString(),
         QStringLiteral("--"), QStringLiteral("-odd name.qwg")},
        home);

    // Ten arguments give seven URLs: "--verbose", the empty string and "--" itself drop out. After
    // "--" a leading dash no longer marks an option, so "-odd name.qwg" is a file. A colon alone
    // does not make a link, so "javascript:alert(1)" becomes a file name in home.
    EXPECT_EQ(request.urls,
              (QList<QUrl>{
                  QUrl::fromLocalFile(home + QStringLiteral("/Pilot.qwg")),
                  QUrl::fromLocalFile(QDir::cleanPath(QDir::tempPath() + QStringLiteral("/shared/Notes:v2.fountain"))),
                  QUrl(QStringLiteral("https://cloud.example.test/documents/x")),
                  QUrl(QStringLiteral("quirewell://cloud.example.test/documents/x")),
                  QUrl::fromLocalFile(QStringLiteral("/srv/scripts/Draft Two.fdx")),
                  QUrl::fromLocalFile(home + QStringLiteral("/javascript:alert(1)")),
                  QUrl::fromLocalFile(home + QStringLiteral("/-odd name.qwg")),
              }));
}

TEST(QuirewellOpenRequest, travelsWholeAndRefusesAnythingElse)
{
    const QuirewellOpenRequest request{{QUrl::fromLocalFile(QStringLiteral("/home/w/Ünïcode script.qwg")),
                                        QUrl(QStringLiteral("https://cloud.example.test/documents/x?a=1#b"))}};

    EXPECT_EQ(QuirewellOpenRequest::decoded(request.encoded()), request);
    // An empty request is a valid one and must stay distinct from a failed decode, which the empty
    // byte array below gives.
    EXPECT_EQ(QuirewellOpenRequest::decoded(QuirewellOpenRequest{}.encoded()), QuirewellOpenRequest{});
    EXPECT_FALSE(QuirewellOpenRequest::decoded(QByteArray()));
    EXPECT_FALSE(QuirewellOpenRequest::decoded(QByteArray("not a request")));
    // One byte too many or three too few is refused as a whole; no part of the request is
    // salvaged.
    EXPECT_FALSE(QuirewellOpenRequest::decoded(request.encoded() + "x"));
    EXPECT_FALSE(QuirewellOpenRequest::decoded(request.encoded().chopped(3)));
    EXPECT_FALSE(QuirewellOpenRequest::decoded(R"({"open":[1,2]})"));
    EXPECT_FALSE(QuirewellOpenRequest::decoded(R"(["https://example.org/"])"));
}
