/*
 * Supplies what the recovery tests share: small scripts, fixed times and a fixed calendar, looks
 * into folders, and fakes that record what was asked of them. The fakes answer within the call, so
 * a test can check their fields right afterwards; StoreGate instead holds back the queue of a real
 * version store.
 */
#include "RecoveryTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

#include <sys/stat.h>

// GoogleTest finds this by the argument's type, so it stands in the global namespace beside
// QString.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QDateTime& moment, std::ostream* out)
{
    *out << moment.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

namespace RecoveryTest {

QuirewellDocumentModel script(const QString& id, const QString& action, const QString& title)
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(title, utc("2026-01-05T09:00:00Z"));
    model.id = id;
    // The action line is at index 1, where the tests look for it.
    model.elements = {ScreenplayElement(1, u"scene"_s, u"INT. DINER - NIGHT"_s),
                      ScreenplayElement(2, u"action"_s, action)};
    return model;
}

QDateTime utc(const char* iso)
{
    QDateTime moment = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
    return moment.toUTC();
}

ScreenplayCalendar utcCalendar()
{
    return ScreenplayCalendar(QTimeZone::utc(), QLocale(QLocale::English, QLocale::UnitedStates));
}

int permissions(const QString& path)
{
    struct stat info {};
    // -1 can't be mistaken for permission bits, which are never negative.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

QStringList entries(const QString& folder)
{
    // A missing folder gives an empty list, just as an empty one does.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace RecoveryTest

namespace RecoveryTest {

FakeDocument::FakeDocument(QuirewellDocumentModel model, QString filePath)
    : m_model(std::move(model))
    , m_filePath(std::move(filePath))
{}

QString FakeDocument::versionTitle() const
{
    return m_filePath.isEmpty() ? m_model.meta.title : QFileInfo(m_filePath).completeBaseName();
}

bool FakeDocument::restoreContent(const QuirewellDocumentModel& model, const QString& actionName)
{
    if (!editable)
        return false;
    // Takes over the content but keeps this document's id and creation date. Content that is then
    // equal counts as success, without an undo step or an edited mark.
    QuirewellDocumentModel restored = model;
    restored.id = m_model.id;
    restored.createdAt = m_model.createdAt;
    if (restored == m_model)
        return true;
    m_undo.append({m_model, actionName});
    m_model = restored;
    edited = true;
    restores.append(actionName);
    return true;
}

QString FakeDocument::undo()
{
    if (m_undo.isEmpty())
        return {};
    auto [previous, name] = m_undo.takeLast();
    m_model = previous;
    return name;
}

void FakeOpening::openFile(const QString& path, Opened done)
{
    // A path not in `files` gives `done` a null document, which is how a failed opening looks.
    opened.append(path);
    done(files.value(path));
}

std::shared_ptr<RecoveryDocument> FakeOpening::openUntitled(const QuirewellDocumentModel& model,
                                                            const QString& displayName)
{
    auto document = std::make_shared<FakeDocument>(model);
    document->name = displayName;
    document->edited = true;
    untitled.append(document);
    return document;
}

} // namespace RecoveryTest

#include "support/TestPaths.h"

#include <QWidget>

namespace RecoveryTest {

void savePicture(QWidget& widget, const QString& name)
{
    const QString path = QwTest::artifactDir() + u'/' + name;
    EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
}

} // namespace RecoveryTest

#include "recovery/ScreenplayVersionStore.h"

namespace RecoveryTest {

// The completion shares ownership of the semaphore, so it may still be waiting when the gate is
// destroyed.
StoreGate::StoreGate(ScreenplayVersionStore& store)
{
    // Moving a script's versions to its own id only runs the completion, on the queue.
    store.moveVersions(u"gate"_s, u"gate"_s, [semaphore = m_semaphore] { semaphore->acquire(); });
}

StoreGate::~StoreGate()
{
    release();
}

void StoreGate::release()
{
    // Adds one permit at most, as the destructor calls this again after an explicit release.
    if (!m_released)
        m_semaphore->release();
    m_released = true;
}

} // namespace RecoveryTest
