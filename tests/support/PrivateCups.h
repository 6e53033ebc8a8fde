#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

class QProcess;

// A CUPS server of the test's own: the installed cupsd as a child, listening only on a socket in a temporary
// folder, with one queue, "Sheets", that runs a job through the installed filters (as a PDF printer's queue
// does) into a file. The queue's default paper is the one given, set on the server as an administrator sets
// it, so the server adds it to every job that names no PageSize. Made before anything in the process asks
// for printers: CUPS_SERVER points the process at it for as long as it lives.
class PrivateCups {
public:
    explicit PrivateCups(const QString& defaultPaper);
    ~PrivateCups();

    // Whether the server runs and answers; otherwise error() says why.
    bool isRunning() const { return m_running; }
    QString error() const { return m_error; }

    static QString queue() { return QStringLiteral("Sheets"); }
    // The file the queue's last job came out as.
    QString printedFile() const;
    // Waits until the queue holds no job and one has come out; false when none did within a minute.
    bool waitForPrinted() const;

private:
    bool writeConfiguration(const QString& defaultPaper);
    bool answers() const;
    QString lpstat(const QStringList& arguments) const;

    QTemporaryDir m_folder;
    std::unique_ptr<QProcess> m_cupsd;
    QByteArray m_previousServer;
    bool m_hadServer = false;
    bool m_running = false;
    QString m_error;
};
