/*
 * Builds the folder deletion alert and later reads its answer. The two functions share a dynamic
 * property on the alert that holds the "Delete" button, so confirmed() needs no access to local
 * variables or to button order, which the platform decides.
 */
#include "library/CloudFolderConfirmation.h"

#include "icons/SystemSymbol.h"

#include <QMessageBox>
#include <QPushButton>
#include <QVariant>

namespace {
constexpr auto firstButtonProperty = "qwFirstButton";
}

namespace CloudFolderConfirmation {

QMessageBox* deleting(const QString& name, QWidget* parent)
{
    auto* alert = new QMessageBox(parent);
    alert->setIcon(QMessageBox::Warning);
    alert->setText(QStringLiteral("Delete \u201C") + name + QStringLiteral("\u201D?"));
    // A folder name is free text; as plain text, a name such as "<b>x</b>" is shown literally
    // instead of being rendered as markup.
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(QStringLiteral("Scripts inside move to Unfiled."));
    QPushButton* remove = alert->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Deleting is destructive: Return answers Cancel, and only a deliberate Delete proceeds.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    alert->setProperty(firstButtonProperty, QVariant::fromValue<QObject*>(remove));
    const QPixmap folder =
        SystemSymbol::pixmap(QStringLiteral("folder"), QSize(40, 40), alert->palette().color(QPalette::Highlight),
                             alert->devicePixelRatioF());
    // A custom pixmap replaces the warning icon set above, which remains as the fallback when the
    // symbol cannot be drawn.
    if (!folder.isNull())
        alert->setIconPixmap(folder);
    return alert;
}

bool confirmed(const QMessageBox& alert)
{
    const QObject* first = alert.property(firstButtonProperty).value<QObject*>();
    // Without the null test, an alert lacking the property and not yet answered would compare null
    // with null and count as confirmed.
    return first && alert.clickedButton() == first;
}

} // namespace CloudFolderConfirmation
