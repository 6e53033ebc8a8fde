/*
 * Builds the alert from fixed sentences around the title, with one sentence that depends on
 * whether the script has a file.
 */
#include "cloud/coordinator/NativeShareConfirmation.h"

NativeCloudAlert NativeShareConfirmation::sharingThisComputersScript(const QString& title, bool hasFile)
{
    QString informative = QStringLiteral("It moves to Quirewell Cloud, where the people you invite can write in it "
                                         "with you, encrypted so only you and they can read it.");
    // Without a file the text goes from the move straight to the encrypted copy.
    if (hasFile)
        informative += QStringLiteral(" The file on this computer goes to the Trash.");
    informative += QStringLiteral(" An encrypted copy also stays on this computer.");
    return {QStringLiteral("Share \u201C") + title + QStringLiteral("\u201D?"),
            informative,
            QStringLiteral("person.crop.circle.badge.plus"),
            {QStringLiteral("Share"), QStringLiteral("Cancel")}};
}
