#include "platform/PluralText.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTranslator>

#include <algorithm>
#include <limits>

namespace PluralText {

bool installEnglishPlurals()
{
    // Owned by the application object, so a later application (a test program's) installs its own.
    static QPointer<QTranslator> installed;
    if (installed)
        return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral(":/translations/plurals_en.qm"))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

QString count(const char* source, qint64 n)
{
    // Counts are never negative; -1 would also tell Qt the text has no plural forms.
    const auto shown = int(std::clamp<qint64>(n, 0, std::numeric_limits<int>::max()));
    return QCoreApplication::translate(context, source, nullptr, shown);
}

} // namespace PluralText
