// Byte-exact golden files of the script file writer: each input under golden/input is read and written
// with a fixed clock, and the bytes must equal golden/reference. Set QW_REBASELINE=1 (or run
// golden/rebaseline) to write the references anew on purpose, then review the diff.
#include "ModelTestSupport.h"

#include "layout/ScreenplayMeasure.h"
#include "model/QuirewellDocumentModel.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>

namespace {

// Part of the compared bytes, since the writer stamps it into updatedAt. Changing it means writing
// the references anew.
const QDateTime writtenAt(QDate(2026, 12, 16), QTime(3, 32, 27), Qt::UTC);

QString goldenDir()
{
    return QwTest::sourceDir() + u"/tests/model/golden"_s;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first differing line with a little context, so a failure reads like a diff.
std::string lineDiff(const QByteArray& expected, const QByteArray& actual)
{
    const QList<QByteArray> want = expected.split('\n');
    const QList<QByteArray> got = actual.split('\n');
    qsizetype line = 0;
    while (line < want.size() && line < got.size() && want[line] == got[line])
        ++line;
    std::string out = "first difference at line " + std::to_string(line + 1) + ":\n";
    // Shows up to two equal lines before the difference. qsizetype is signed, so line - 2 may drop
    // below zero and max lifts it back to 0.
    for (qsizetype i = std::max<qsizetype>(0, line - 2); i < line; ++i)
        out += "  " + want[i].toStdString() + "\n";
    out += "- " + (line < want.size() ? want[line].toStdString() : std::string("(end of file)")) + "\n";
    out += "+ " + (line < got.size() ? got[line].toStdString() : std::string("(end of file)")) + "\n";
    return out;
}

// Returns void because a fatal assertion leaves the function with a plain return. That ends only
// this helper: the calling test goes on to its next file.
void expectMatchesReference(const QByteArray& actual, const QString& name)
{
    const QString reference = goldenDir() + u"/reference/"_s + name;
    // A run with the variable set overwrites the reference and compares nothing, so it passes
    // whatever the writer produced.
    if (qEnvironmentVariableIsSet("QW_REBASELINE")) {
        QFile file(reference);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(actual);
        return;
    }
    const QByteArray expected = readFile(reference);
    // Keeps the full output, for example as blank.qwg.actual, because the message below shows only
    // the first difference. If it can't be saved, the mismatch is still reported.
    if (expected != actual) {
        QFile out(QwTest::artifactDir() + u"/"_s + name + u".actual"_s);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(actual);
    }
    EXPECT_TRUE(expected == actual) << name.toStdString() << ": " << lineDiff(expected, actual);
}

// A failed write is recorded without stopping the test, and the empty bytes returned then go into
// the caller's comparison.
QByteArray encode(const QuirewellDocumentModel& model)
{
    auto bytes = model.encoded(&ScreenplayMeasure::oneOffStats, writtenAt);
    EXPECT_TRUE(bytes.has_value()) << (bytes ? "" : bytes.error().describe().toStdString());
    return bytes.value_or(QByteArray());
}

} // namespace

TEST(ScriptFileGolden, BlankScript)
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"Untitled Screenplay"_s, writtenAt);
    // Pinned because the id is written to the file and compared with the rest.
    model.id = u"3b1f0c2a-9d4e-4f6a-8b7c-1e2d3f4a5b6c"_s;

    expectMatchesReference(encode(model), u"blank.qwg"_s);
}

TEST(ScriptFileGolden, InputsReadAndWrittenMatchTheirReferences)
{
    const QStringList inputs = QDir(goldenDir() + u"/input"_s).entryList(QDir::Files, QDir::Name);
    // A wrong or empty directory lists nothing, and the loop would then pass without checking a
    // file.
    ASSERT_FALSE(inputs.isEmpty());
    for (const QString& name : inputs) {
        SCOPED_TRACE(name.toStdString());

        auto decoded = QuirewellDocumentModel::decodeReportingRepairs(readFile(goldenDir() + u"/input/"_s + name));

        ASSERT_TRUE(decoded.has_value()) << decoded.error().describe().toStdString();
        // Only the last suffix is replaced, so "a.b.json" is checked against "a.b.qwg". Inputs
        // that differ only in that suffix would share a reference.
        expectMatchesReference(encode(decoded->model), QFileInfo(name).completeBaseName() + u".qwg"_s);
    }
}

// A written file read back gives the same model and, written again, the same bytes.
TEST(ScriptFileGolden, ReferencesAreFixedPoints)
{
    const QStringList references = QDir(goldenDir() + u"/reference"_s).entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(references.isEmpty());
    for (const QString& name : references) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = readFile(goldenDir() + u"/reference/"_s + name);

        auto first = QuirewellDocumentModel::decodeReportingRepairs(bytes);
        ASSERT_TRUE(first.has_value()) << first.error().describe().toStdString();
        const QByteArray again = encode(first->model);
        auto second = QuirewellDocumentModel::decodeReportingRepairs(again);

        // Written beat ids must already be in order; a repair here would mean the writer let a bad
        // one through.
        EXPECT_FALSE(first->repairedBeatIDs);
        // Depends on encode using the clock the references were written with, since updatedAt is
        // stamped on each write.
        EXPECT_TRUE(again == bytes) << lineDiff(bytes, again);
        ASSERT_TRUE(second.has_value());
        EXPECT_TRUE(second->model == first->model);
    }
}

// The fuzz target's property on its seeds: whatever reads, writes, reads back equal and writes the same.
TEST(ScriptFileGolden, FuzzSeedsRoundTrip)
{
    const QString seeds = QwTest::sourceDir() + u"/tests/fuzz/corpus/script_reader"_s;
    for (const QString& name : QDir(seeds).entryList(QDir::Files, QDir::Name)) {
        SCOPED_TRACE(name.toStdString());

        auto first = QuirewellDocumentModel::decodeReportingRepairs(readFile(seeds + u"/"_s + name));
        // A seed may be refused; the round trip is asked only of those the reader accepts.
        if (!first)
            continue;
        const QByteArray bytes = encode(first->model);
        auto second = QuirewellDocumentModel::decodeReportingRepairs(bytes);

        ASSERT_TRUE(second.has_value()) << second.error().describe().toStdString();
        EXPECT_FALSE(second->repairedBeatIDs);
        // Writing puts a new app, updatedAt and stats into the file but leaves the model alone.
        // The same three are set on a copy, so that all the other members are compared as they
        // were first read.
        QuirewellDocumentModel stamped = first->model;
        stamped.app = u"quirewell"_s;
        stamped.updatedAt = scriptTimestamp(writtenAt);
        stamped.stats = ScreenplayMeasure::oneOffStats(stamped.elements);
        EXPECT_TRUE(second->model == stamped);
        EXPECT_EQ(encode(second->model), bytes);
    }
}
