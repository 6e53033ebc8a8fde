/*
 * Builds the wording, symbol and buttons of the AutoSave questions and the save panel as plain
 * values. Nothing is shown here and no state is kept, so the calls depend on no order.
 */
#include "cloud/coordinator/NativeAutoSaveConfirmation.h"

NativeCloudAlert NativeAutoSaveConfirmation::turningOn(const QString& title, bool hasFile)
{
    QString informative = QStringLiteral("It moves to Quirewell Cloud and saves itself as you type, encrypted so only "
                                         "you can read it. It opens on your other computers and on the web.");
    // Each added sentence brings its own leading space, so the text reads properly with or without
    // this one.
    if (hasFile)
        informative += QStringLiteral(" The file on this computer goes to the Trash.");
    informative += QStringLiteral(" An encrypted copy also stays on this computer.");
    // The confirming button has to stay first, because the presenter reports only whether the
    // first one was chosen.
    return {QStringLiteral("Turn on AutoSave for \u201C") + title + QStringLiteral("\u201D?"),
            informative,
            QStringLiteral("icloud"),
            {QStringLiteral("Turn On AutoSave"), QStringLiteral("Cancel")}};
}

NativeCloudAlert NativeAutoSaveConfirmation::turningOff(const QString& title)
{
    return {QStringLiteral("Turn off AutoSave for \u201C") + title + QStringLiteral("\u201D?"),
            QStringLiteral("It becomes a file on this computer, saved when you choose Save, and is removed from "
                           "Quirewell Cloud. Your other devices won't see changes you make here. Next, choose where "
                           "to keep the file."),
            QStringLiteral("laptopcomputer"),
            {QStringLiteral("Choose Location\u2026"), QStringLiteral("Cancel")}};
}

NativeCloudSavePanel NativeAutoSaveConfirmation::location(const QString& title, const QString& directory)
{
    // The title "Pilot" gives "Pilot.qwg"; the title goes in unchanged, with no characters
    // replaced.
    return {title + QStringLiteral(".qwg"), directory,
            QStringLiteral("Choose where to keep \u201C") + title + QStringLiteral("\u201D on this computer."),
            QStringLiteral("Save Here")};
}
