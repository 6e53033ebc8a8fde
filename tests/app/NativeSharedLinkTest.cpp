#include "app/NativeSharedLink.h"

#include "platform/QtPrinters.h"

#include <gtest/gtest.h>

TEST(NativeSharedLink, readsTheDocumentIdOfTheServicesLinksOnly)
{
    const QUrl base(QStringLiteral("https://cloud.example.test"));
    const QString uuid = QStringLiteral("0f8e6c1a-2b3d-4e5f-8a9b-0c1d2e3f4a5b");
    const QString prefixed = QStringLiteral("quirewell-") + uuid;
    const auto at = [](const QString& text) { return QUrl(text); };

    const QList<std::pair<QString, std::optional<QString>>> cases = {
        {QStringLiteral("https://cloud.example.test/documents/") + uuid, uuid},
        {QStringLiteral("HTTPS://Cloud.Example.TEST/documents/") + uuid, uuid},
        {QStringLiteral("https://cloud.example.test/documents/") + uuid + QStringLiteral("?from=mail#top"), uuid},
        {QStringLiteral("https://cloud.example.test/documents/") + uuid + QStringLiteral("/"), uuid},
        {QStringLiteral("https://cloud.example.test/documents/") + prefixed, prefixed},
        {QStringLiteral("https://cloud.example.test/documents/") + uuid.toUpper(), std::nullopt},
        {QStringLiteral("https://cloud.example.test/documents/quirewell-script"), std::nullopt},
        {QStringLiteral("https://cloud.example.test/documents/"), std::nullopt},
        {QStringLiteral("http://cloud.example.test/documents/") + uuid, std::nullopt},
        {QStringLiteral("https://other.example.test/documents/") + uuid, std::nullopt},
        {QStringLiteral("https://cloud.example.test:443/documents/") + uuid, std::nullopt},
        {QStringLiteral("https://writer@cloud.example.test/documents/") + uuid, std::nullopt},
        {QStringLiteral("https://writer:secret@cloud.example.test/documents/") + uuid, std::nullopt},
        {QStringLiteral("https://cloud.example.test/Documents/") + uuid, std::nullopt},
        {QStringLiteral("https://cloud.example.test/documents/") + uuid + QStringLiteral("/edit"), std::nullopt},
        {QStringLiteral("https://cloud.example.test/app/documents/") + uuid, std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(NativeSharedLink::documentId(at(text), base), expected) << text.toStdString();

    const QUrl withPort(QStringLiteral("https://cloud.example.test:8443"));
    EXPECT_EQ(
        NativeSharedLink::documentId(at(QStringLiteral("https://cloud.example.test:8443/documents/") + uuid), withPort),
        uuid);
    EXPECT_FALSE(
        NativeSharedLink::documentId(at(QStringLiteral("https://cloud.example.test/documents/") + uuid), withPort));
}
