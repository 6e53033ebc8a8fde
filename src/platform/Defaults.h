#pragma once

#include "platform/FileReplacement.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSettings;
class QTimer;
class QVariant;

// The user's defaults: small typed values under keys spelled exactly as their callers spell them
// ("quirewell.autosave.intervalMinutes", "QuirewellSidePanelWidth"), kept in an INI file that only its
// owner may read (0600, in a 0700 folder).
//
// Every read says whether a value of that kind is there. The INI file keeps Booleans and numbers as
// text ("false", "5", "0.5"), so the reads parse text; a value of another kind (a "yes" read as a
// Boolean, a "2.5" read as an integer) reads as absent rather than as a default the caller did not
// choose. Booleans and numbers are written as that same text, so a value reads the same before and
// after a restart.
//
// Data values of `ownFileBytes` or more are kept each in a file of their own, in a private folder beside
// the INI file, which holds only a note of that file: saving one of them writes those bytes alone (replaced
// whole, as the INI file is) instead of escaping them into a rewrite of everything else. The file is written
// before the INI file that points to it, so a crash at any moment leaves the last synced value readable.
//
// The INI file is replaced whole or not at all (DefaultsIniFormat). A write the disk refuses leaves the old
// file as it was; the values stay as written for this process, unsavedReason() says why they are not in the
// file, and the write is tried again on its own, after 2 s and then twice as long each time up to a minute,
// until the file takes it.
//
// Safe from any thread. valueChanged is emitted, on the writing thread, after every write and every
// removal of a present key, whether or not the value differs; it covers writes through this object
// only.
class Defaults : public QObject {
    Q_OBJECT

public:
    // The application's defaults, in the user's configuration folder; made on first use, from any
    // thread, and kept until the process ends. When the environment names another configuration folder
    // (a program that runs one application after another, each in a home of its own), the same object
    // moves there on the next call, its pending writes synced to the old file first.
    static Defaults& standard();

    static constexpr qsizetype ownFileBytes = 32 * 1024;

    // Defaults kept in the INI file at `iniPath` (tests point this at a temporary file).
    explicit Defaults(const QString& iniPath, QObject* parent = nullptr);
    ~Defaults() override;

    QString fileName() const;

    bool contains(const QString& key) const;
    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> intValue(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    // Any single text: a stored Boolean or number reads as its text, since the file cannot tell.
    std::optional<QString> stringValue(const QString& key) const;
    // A list of one element reads back the same (the file keeps it as plain text).
    std::optional<QStringList> stringListValue(const QString& key) const;
    // Raw bytes, such as a JSON record written by its own codec.
    std::optional<QByteArray> dataValue(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setInt(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setStringList(const QString& key, const QStringList& value);
    void setData(const QString& key, const QByteArray& value);
    void remove(const QString& key);

    // Writes pending changes to the file now (they are otherwise written soon after, and at exit).
    void sync();

    // Why changes made through this object are not in the file (the disk refused them), or nothing when
    // the file holds every one.
    std::optional<FileWriteFailure> unsavedReason() const;

Q_SIGNALS:
    void valueChanged(const QString& key);
    // unsavedReason() changed: a write was refused, or one went through after a refusal. Emitted on the
    // syncing thread.
    void unsavedReasonChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Defaults(std::unique_ptr<QSettings> settings, QObject* parent);
    void follow(const QString& configurationFolder);
    std::optional<QVariant> stored(const QString& key) const;
    void write(const QString& key, const QVariant& value);
    void keepPrivate() const;
    QString valueFileName(const QString& key) const;
    QString valueFilePath(const QString& name) const;
    std::optional<QString> valueFileOf(const QVariant& stored) const;
    QString valueFilesKey() const;
    void releaseValueFile(const QString& key);
    void writeValueFiles();
    void deleteStaleValueFiles();
    void countChange();
    std::optional<FileWriteFailure> syncFile();
    FileWriteFailure failureWithoutWrite() const;
    void retryLater();

    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
    QString m_configurationFolder; // the standard defaults' only: the folder m_settings is in
    bool m_syncPosted = false;
    std::optional<FileWriteFailure> m_unsavedReason;
    QTimer* m_retry = nullptr;
    int m_retryDelay = 0; // milliseconds; 0 until a write is refused
};
