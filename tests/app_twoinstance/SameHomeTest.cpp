// Two whole applications on one home, each in a login session of its own (another runtime folder, so the
// second never hands its files to the first), with the same script open: neither saves over what the
// other wrote without a word. The unedited one shows the other's save when it comes forward; the edited
// one asks before its save.
#include "AppInstance.h"

#include "support/ReferenceService.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A script as another writer's application wrote it: the fields the reader requires.
const char* const harbour = R"({
  "app" : "quirewell",
  "beats" : [],
  "createdAt" : "2024-01-01T00:00:00Z",
  "elements" : [
    { "id" : 1, "type" : "scene", "text" : "INT. HARBOUR - NIGHT" },
    { "id" : 2, "type" : "action", "text" : "The tide turns." }
  ],
  "id" : "5a1f0d3e-2b7c-4e7e-9a51-6b0f0c1d2e3f",
  "meta" : { "title" : "Harbour" },
  "notes" : [],
  "revisions" : [],
  "stats" : { "pages" : 1, "words" : 6 },
  "titlePage" : null,
  "updatedAt" : "2024-01-01T00:00:00Z",
  "version" : 1
}
)";

QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Waits until the script file holds `text`: the instance's save reached the disk.
bool savedWith(const QString& path, const QString& text)
{
    return QTest::qWaitFor([&] { return fileText(path).contains(text); }, 60000);
}

} // namespace

TEST(SameHome, TwoInstancesNeverSaveOverEachOthersWordsUnasked)
{
    ReferenceService service;
    AppInstance ada(service.baseUrl(), QStringLiteral("samehome-first"));
    AppInstance again(service.baseUrl(), QStringLiteral("samehome-second"), ada);
    const QString path = ada.home() + QStringLiteral("/Documents/Harbour.qwg");
    const QString notes = ada.home() + QStringLiteral("/Documents/Notes.qwg");
    writeFile(path, harbour);
    writeFile(notes, QByteArray(harbour).replace("5a1f0d3e", "6b2f0d3e"));
    const QString opened = QStringLiteral("INT. HARBOUR - NIGHT | The tide turns.");
    again.ok(QStringLiteral("open ") + notes);
    ASSERT_TRUE(again.waitFor(QStringLiteral("script? Notes.qwg"), opened));
    for (AppInstance* instance : {&ada, &again}) {
        instance->ok(QStringLiteral("open ") + path);
        ASSERT_TRUE(instance->waitFor(QStringLiteral("script? Harbour.qwg"), opened)) << instance->name().toStdString();
    }

    // The first saves a line; the second, unedited, shows it once it comes forward.
    typeLine(ada, QStringLiteral("Harbour.qwg"), QStringLiteral("Mara waits."));
    ada.ok(QStringLiteral("menu Save"));
    ASSERT_TRUE(savedWith(path, QStringLiteral("Mara waits.")));
    again.ok(QStringLiteral("raise Notes.qwg"));
    again.ok(QStringLiteral("raise Harbour.qwg"));
    ASSERT_TRUE(again.waitFor(QStringLiteral("script? Harbour.qwg"), opened + QStringLiteral(" | Mara waits.")));
    again.png(QStringLiteral("01-shows-the-other-save"), QStringLiteral("Harbour.qwg"));

    // Both write on; the second saves first, so the first's save would write over the gull.
    again.ok(QStringLiteral("focus ScreenplayTextView"));
    again.ok(QStringLiteral("key Ctrl+End"));
    again.ok(QStringLiteral("key Return"));
    again.ok(QStringLiteral("type A gull lands."));
    typeLine(ada, QStringLiteral("Harbour.qwg"), QStringLiteral("Rain."));
    again.ok(QStringLiteral("raise Harbour.qwg"));
    again.ok(QStringLiteral("menu Save"));
    ASSERT_TRUE(savedWith(path, QStringLiteral("A gull lands.")));
    const QString withGull = fileText(path);

    ada.ok(QStringLiteral("menu Save"));
    ASSERT_TRUE(ada.waitFor(QStringLiteral("shown? was changed by another program"), QStringLiteral("1")));
    ada.png(QStringLiteral("02-asks-before-saving"), QStringLiteral("popup"));
    EXPECT_EQ(fileText(path), withGull) << "nothing written before the answer";
    ada.ok(QStringLiteral("click Use Version on Disk"));
    ASSERT_TRUE(
        ada.waitFor(QStringLiteral("script? Harbour.qwg"), opened + QStringLiteral(" | Mara waits. | A gull lands.")));
    EXPECT_EQ(fileText(path), withGull);
    ada.png(QStringLiteral("03-took-the-version-on-disk"), QStringLiteral("Harbour.qwg"));
}
