#pragma once

#include <QString>

// Counts the messages the instance logs (each text once, with how often it came), for the "said?" command,
// and hands each on to the handler that was there before. Messages below the level a category lets through
// (QT_LOGGING_RULES) never arrive.
namespace SharedHarnessMessages {

void startCounting();

// How many messages so far contained `text`.
qsizetype saying(const QString& text);

} // namespace SharedHarnessMessages
