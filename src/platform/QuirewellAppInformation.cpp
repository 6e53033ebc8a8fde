/*
 * Loads a JSON object embedded as a Qt resource and looks up texts in it, turning a failed read
 * into an empty object or nothing rather than an error.
 */
#include "platform/QuirewellAppInformation.h"

#include "platform/JsonReader.h"

#include <QFile>

const QuirewellAppInformation& QuirewellAppInformation::main()
{
    // The initializer runs once even when several threads call first; the others wait until it is
    // done.
    static const QuirewellAppInformation information = [] {
        QFile file(QStringLiteral(":/quirewell/Information.json"));
        // Without the resource the object has no entries, so text() answers nothing for every key.
        if (!file.open(QIODevice::ReadOnly))
            return QuirewellAppInformation();
        return read(file.readAll()).value_or(QuirewellAppInformation());
    }();
    return information;
}

std::optional<QuirewellAppInformation> QuirewellAppInformation::read(QByteArrayView json)
{
    auto value = JsonReader::read(json, 2);
    if (!value || !value->is<JSONObject>())
        return std::nullopt;
    return QuirewellAppInformation(std::move(*value->as<JSONObject>()));
}

std::optional<QString> QuirewellAppInformation::text(const QString& key) const
{
    const auto entry = m_entries.constFind(key);
    if (entry == m_entries.cend())
        return std::nullopt;
    if (const QString* text = entry->as<QString>())
        return *text;
    return std::nullopt;
}

std::optional<BuildEnvironmentWord> QuirewellAppInformation::environment() const
{
    return Vocabulary::optionalWord<BuildEnvironment>(text(QString::fromLatin1(environmentKey)));
}
