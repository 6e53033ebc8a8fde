#include "platform/DefaultsIniFormat.h"

#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// What QSettings' own INI format writes for `values`, set in this order into a new file.
QByteArray textQtWrites(const QTemporaryDir& folder, const QList<std::pair<QString, QVariant>>& values)
{
    static int written = 0;
    const QString path = folder.filePath(u"qt-%1.ini"_s.arg(++written));
    {
        QSettings settings(path, QSettings::IniFormat);
        for (const auto& [key, value] : values)
            settings.setValue(key, value);
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What QSettings' own INI format reads from `text`.
QSettings::SettingsMap mapQtReads(const QTemporaryDir& folder, const QByteArray& text)
{
    static int read = 0;
    const QString path = folder.filePath(u"ours-%1.ini"_s.arg(++read));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(text);
    }
    const QSettings settings(path, QSettings::IniFormat);
    QSettings::SettingsMap map;
    for (const QString& key : settings.allKeys())
        map.insert(key, settings.value(key));
    return map;
}

struct IniCase {
    const char* name;
    QList<std::pair<QString, QVariant>> values; // in the order this format writes them
};

} // namespace

// The text is QSettings' INI text byte for byte, so files written before read the same and QSettings
// reads what is written now; each kind of value and key the defaults hold, and the escapes they need.
TEST(DefaultsIniFormat, WritesTheTextQSettingsWritesAndReadsItBack)
{
    const QList<IniCase> cases = {
        {"plain", {{u"quirewell.autosave.intervalMinutes"_s, u"5"_s}}},
        {"empty", {{u"key"_s, QString()}}},
        {"comma, semicolon and equals", {{u"key"_s, u"a, b; c=d"_s}}},
        {"spaces at either end", {{u"key"_s, u" padded "_s}}},
        {"quotes and backslashes", {{u"key"_s, uR"(say "hi" \ there)"_s}}},
        {"lines, tabs and control characters",
         {{u"key"_s,
           u"one\ntwo\tthree\r\x01\x02"
           "4"_s}}},
        {"unicode", {{u"key"_s, u"Scène “one” – 🎬"_s}}},
        {"starts with @", {{u"key"_s, u"@ByteArray(not really)"_s}}},
        {"nul inside", {{u"key"_s, QString(u"a\0b"_s)}}},
        {"bytes", {{u"key"_s, QByteArray("\0\x01\xff bytes 9", 11)}}},
        {"JSON bytes", {{u"key"_s, QByteArray(R"({"enabled":true,"pairs":[["teh","the"]]})")}}},
        {"list of two", {{u"key"_s, QStringList{u"a"_s, u"b"_s}}}},
        {"list of one", {{u"key"_s, QStringList{u"only"_s}}}},
        {"empty list", {{u"key"_s, QStringList{}}}},
        {"list with commas and @", {{u"key"_s, QStringList{u"a,b"_s, QString(), u"@c"_s}}}},
        {"a note naming a file", {{u"key"_s, QVariantMap{{u"valueFile"_s, u"quirewell.stats"_s}}}}},
        {"a time", {{u"key"_s, QDateTime(QDate(2026, 12, 30), QTime(11, 5), Qt::UTC)}}},
        {"keys that need escaping", {{u"a key %with 100%"_s, u"1"_s}, {u"clé"_s, u"2"_s}, {u"键"_s, u"3"_s}}},
        {"sections",
         {{u"first"_s, u"1"_s},
          {u"General/x"_s, u"2"_s},
          {u"group/inner/deep"_s, u"3"_s},
          {u"group/plain"_s, u"4"_s},
          {u"zone/y"_s, u"5"_s}}},
    };
    const QTemporaryDir folder;
    for (const IniCase& c : cases) {
        SCOPED_TRACE(c.name);
        QSettings::SettingsMap map;
        for (const auto& [key, value] : c.values)
            map.insert(key, value);

        const QByteArray ours = DefaultsIniFormat::written(map);

        const QByteArray theirs = textQtWrites(folder, c.values);
        EXPECT_EQ(ours, theirs);
        EXPECT_EQ(DefaultsIniFormat::read(ours), mapQtReads(folder, theirs));
    }
}

// Text a person or an older version wrote: comments, other line ends, continued lines and loose spacing
// read as QSettings reads them.
TEST(DefaultsIniFormat, ReadsTheTextAsQSettingsReadsIt)
{
    const QList<QByteArray> texts = {
        "\xef\xbb\xbf[General]\nkey=value\n",
        "; a comment\n[general]\r\nkey = value  \r\nother=\"quoted ; kept\" ; a comment after\r\n",
        "[General]\nlong=first \\\n  second\nlist = a , b,\"c \"\n",
        "[General]\nescapes=\\x41\\101\\q\\?\nbad line\n[group\nkey=1\n",
        "[%General]\nkey=1\n[a%20b]\nc\\d=2\n",
        "key=outside any section\n[General]\nempty=\nnothing",
    };
    const QTemporaryDir folder;
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(text.constData());

        EXPECT_EQ(DefaultsIniFormat::read(text), mapQtReads(folder, text));
    }
}
