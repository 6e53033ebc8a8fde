#pragma once

#include "model/QuirewellDocumentModel.h"
#include "recovery/ScreenplayCalendar.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;

void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QDateTime& moment, std::ostream* out);

namespace RecoveryTest {

// A small script with a fixed id: a scene heading and one action line holding `action`.
QuirewellDocumentModel script(const QString& id, const QString& action, const QString& title = u"Night Shift"_s);

// A moment in UTC, "2026-03-01T12:40:00Z".
QDateTime utc(const char* iso);

// The calendar of the tests: UTC, US English.
ScreenplayCalendar utcCalendar();

// The permission bits of a file or folder, as an octal number such as 0600.
int permissions(const QString& path);

// Names in a folder, sorted, without "." and "..".
QStringList entries(const QString& folder);

} // namespace RecoveryTest

#include "recovery/RecoveryDocument.h"

#include <QHash>

namespace RecoveryTest {

// An open document with undo of whole-content restores.
class FakeDocument final : public RecoveryDocument {
public:
    explicit FakeDocument(QuirewellDocumentModel model, QString filePath = {});

    QuirewellDocumentModel model() const override { return m_model; }
    bool isEdited() const override { return edited; }
    bool canEdit() const override { return editable; }
    QString versionTitle() const override;
    QString displayName() const override { return name.isEmpty() ? versionTitle() : name; }
    QString filePath() const override { return m_filePath; }
    bool keepsCopiesSealed() const override { return sealed; }
    bool restoreContent(const QuirewellDocumentModel& model, const QString& actionName) override;
    void showWindows() override { ++windowsShown; }
    void closeEarlierVersionsWindow() override { ++earlierVersionsClosed; }

    // Undoes the last restore: the content before it and the undo step's name.
    QString undo();

    bool edited = false;
    bool editable = true;
    bool sealed = false;
    QString name;
    int windowsShown = 0;
    int earlierVersionsClosed = 0;
    QStringList restores; // action names

private:
    QuirewellDocumentModel m_model;
    QString m_filePath;
    QList<std::pair<QuirewellDocumentModel, QString>> m_undo;
};

// A document controller: files it knows open to their documents, others fail.
class FakeOpening final : public RecoveryDocumentOpening {
public:
    void openFile(const QString& path, Opened done) override;
    std::shared_ptr<RecoveryDocument> openUntitled(const QuirewellDocumentModel& model,
                                                   const QString& displayName) override;

    QHash<QString, std::shared_ptr<FakeDocument>> files;
    QStringList opened; // paths asked for
    QList<std::shared_ptr<FakeDocument>> untitled;
};

} // namespace RecoveryTest

#include <QObject>

namespace RecoveryTest {

// The access controller's launch restore, as the coordinator watches it.
class FakeAccess : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasCompletedInitialRestore READ hasCompletedInitialRestore NOTIFY hasCompletedInitialRestoreChanged)

public:
    bool hasCompletedInitialRestore() const { return m_done; }
    void finishRestore()
    {
        m_done = true;
        Q_EMIT hasCompletedInitialRestoreChanged(true);
    }

Q_SIGNALS:
    void hasCompletedInitialRestoreChanged(bool done);

private:
    bool m_done = false;
};

// Saves a picture of `widget` under the build's test-artifacts folder.
void savePicture(QWidget& widget, const QString& name);

} // namespace RecoveryTest

#include <QSemaphore>

#include <memory>

class ScreenplayVersionStore;

namespace RecoveryTest {

// Holds a version store's queue until released (or destroyed), so that a read asked meanwhile is
// certainly still pending.
class StoreGate {
public:
    explicit StoreGate(ScreenplayVersionStore& store);
    ~StoreGate();
    void release();

private:
    std::shared_ptr<QSemaphore> m_semaphore = std::make_shared<QSemaphore>();
    bool m_released = false;
};

} // namespace RecoveryTest
