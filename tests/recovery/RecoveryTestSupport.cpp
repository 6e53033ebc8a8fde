#include "RecoveryTestSupport.h"

#include <QDir>
#include <QTimeZone>

#include <sys/stat.h>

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
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace RecoveryTest
