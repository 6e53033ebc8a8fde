/*
 * Runs a CUPS server of its own out of one folder, with a single queue that prints into a PDF file
 * there. The constructor checks for the needed programs, writes the configuration, points
 * CUPS_SERVER at the server's socket, starts cupsd and waits until it answers; a failure on the
 * way leaves a message in m_error. A test then prints, calls waitForPrinted and reads printedFile.
 * CUPS_SERVER belongs to the whole process, so everything in it that uses CUPS talks to this
 * server while the object lives.
 */
#include "support/PrivateCups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

namespace {

const QString cupsd = QStringLiteral("/usr/sbin/cupsd");
const QString lpstatProgram = QStringLiteral("/usr/bin/lpstat");
// The generic PDF printer of cups-filters: its jobs go through pdftopdf, which lays them out on the job's paper.
const QString pdfPrinterPpd = QStringLiteral("/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd");

// Compares byte counts, not characters: a path with an é in it takes one byte more in UTF-8 than
// it has characters.
bool writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}

} // namespace

PrivateCups::PrivateCups(const QString& defaultPaper)
{
    for (const QString& needed : {cupsd, lpstatProgram, pdfPrinterPpd})
        if (!QFileInfo::exists(needed)) {
            m_error = needed + QStringLiteral(" is missing (scripts/install-deps installs CUPS)");
            return;
        }
    if (!m_folder.isValid() || !writeConfiguration(defaultPaper)) {
        m_error = QStringLiteral("the server's folder could not be written");
        return;
    }
    // Kept apart from the value, because qgetenv returns an empty array both for an unset variable
    // and for an empty one.
    m_hadServer = qEnvironmentVariableIsSet("CUPS_SERVER");
    m_previousServer = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", m_folder.filePath(QStringLiteral("cups.sock")).toLocal8Bit());

    m_cupsd = std::make_unique<QProcess>();
    m_cupsd->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With -f cupsd stays in the foreground, so the process held here is the server itself and the
    // destructor can stop it; without it cupsd would go on in a process of its own.
    m_cupsd->start(cupsd,
                   {QStringLiteral("-f"), QStringLiteral("-c"), m_folder.filePath(QStringLiteral("root/cupsd.conf")),
                    QStringLiteral("-s"), m_folder.filePath(QStringLiteral("cups-files.conf"))});
    if (!m_cupsd->waitForStarted()) {
        m_error = QStringLiteral("cupsd did not start");
        return;
    }
    // A started process may not listen yet, so lpstat is asked again and again for up to 20
    // seconds; it is not asked while cupsd is not running.
    m_running = QTest::qWaitFor([this] { return m_cupsd->state() == QProcess::Running && answers(); }, 20000);
    if (!m_running)
        m_error =
            QStringLiteral("cupsd does not answer; its log: ") + m_folder.filePath(QStringLiteral("log/error_log"));
}

PrivateCups::~PrivateCups()
{
    if (m_cupsd && m_cupsd->state() != QProcess::NotRunning) {
        m_cupsd->terminate();
        // Asked to end first, so that cupsd can shut down in order, and killed only after 10
        // seconds. The wait below then collects the killed process.
        if (!m_cupsd->waitForFinished(10000))
            m_cupsd->kill();
        m_cupsd->waitForFinished();
    }
    if (m_hadServer)
        qputenv("CUPS_SERVER", m_previousServer);
    else
        qunsetenv("CUPS_SERVER");
}

bool PrivateCups::writeConfiguration(const QString& defaultPaper)
{
    const QDir folder(m_folder.path());
    for (const char* name : {"root/ppd", "spool", "tmp", "state", "cache", "log", "out"})
        if (!folder.mkpath(QString::fromLatin1(name)))
            return false;
    // Run as root, cupsd runs the filters as another user, who must reach the job and write what comes out.
    const auto everyone = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::ExeUser
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    const auto writable =
        QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // Others may enter the server's folder but not write in it, whereas everyone may write in
    // "out", where the printed file goes.
    if (!QFile::setPermissions(m_folder.path(), everyone | QFileDevice::WriteOwner | QFileDevice::WriteUser)
        || !QFile::setPermissions(folder.filePath(QStringLiteral("out")), everyone | writable))
        return false;
    const QString root = folder.filePath(QStringLiteral("root"));
    const auto in = [&](const char* name) { return folder.filePath(QString::fromLatin1(name)); };
    return writeFile(in("cups-files.conf"),
                     QStringLiteral("ServerRoot %1\nRequestRoot %2\nTempDir %3\nStateDir %4\nCacheDir %5\n"
                                    "AccessLog %6/access_log\nErrorLog %6/error_log\nPageLog %6/page_log\n"
                                    "FileDevice Yes\nSandboxing Relaxed\n")
                         .arg(root, in("spool"), in("tmp"), in("state"), in("cache"), in("log")))
        && writeFile(folder.filePath(QStringLiteral("root/cupsd.conf")),
                     QStringLiteral("Listen %1\nBrowsing No\nWebInterface No\nDefaultAuthType None\nLogLevel warn\n"
                                    "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                    "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n")
                         .arg(in("cups.sock")))
        && QFile::copy(pdfPrinterPpd, folder.filePath(QStringLiteral("root/ppd/Sheets.ppd")))
        && writeFile(folder.filePath(QStringLiteral("root/printers.conf")),
                     QStringLiteral("<DefaultPrinter Sheets>\nInfo Sheets\nDeviceURI file://%1\nState Idle\n"
                                    "Accepting Yes\nShared No\nOption PageSize %2\n</DefaultPrinter>\n")
                         .arg(printedFile(), defaultPaper));
}

QString PrivateCups::printedFile() const
{
    return m_folder.filePath(QStringLiteral("out/printed.pdf"));
}

// Gives up with false after 60 seconds.
bool PrivateCups::waitForPrinted() const
{
    return QTest::qWaitFor(
        [this] {
            // A file with some bytes in it may still be growing, so the queue must have no job
            // left as well.
            return QFileInfo(printedFile()).size() > 0 && lpstat({QStringLiteral("-o"), queue()}).trimmed().isEmpty();
        },
        60000);
}

// Asks for the queue by name, so it holds only once the server has read printers.conf, not merely
// opened its socket.
bool PrivateCups::answers() const
{
    return lpstat({QStringLiteral("-p"), queue()}).contains(queue());
}

// The child inherits CUPS_SERVER and so asks the private server. It blocks for up to 10 seconds
// and gives an empty string if lpstat does not finish, which answers takes as no answer yet.
QString PrivateCups::lpstat(const QStringList& arguments) const
{
    QProcess process;
    process.start(lpstatProgram, arguments);
    if (!process.waitForFinished(10000))
        return QString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}
