/*
 * Builds the row for one access request: a title of at most two lines, the email cut to one line,
 * and two buttons that send the answer to the controller. All of it is set in the constructor and
 * nothing updates it later, so a change in the request or in the busy state needs a new row.
 */
#include "shared_sheet/ShareSheetRequestRow.h"

#include "shared/membership/NativeSharedNames.h"
#include "shared_sheet/NativeShareSheetController.h"
#include "shared_sheet/ShareSheetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace ShareSheetStyle;

namespace {

// At most two lines of the title, cut at the end beyond that.
QString twoLines(const QLabel& label, const QString& text, int width)
{
    // Measuring uses the label's own font, so that font must be set before this is called.
    const QFontMetrics metrics = label.fontMetrics();
    QString first;
    QString rest = text;
    // The first line takes whole words while they fit.
    const QStringList words = text.split(u' ');
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString tried = first.isEmpty() ? words[i] : first + u' ' + words[i];
        // In "Ann asked to join this script.", if "Ann asked to join" fits and adding "this" does
        // not, the break comes at i = 4 and "this script." goes to the second line. The isEmpty
        // test prevents a break before the first word.
        if (metrics.horizontalAdvance(tried) > width && !first.isEmpty()) {
            rest = words.mid(i).join(u' ');
            return first + u'\n' + metrics.elidedText(rest, Qt::ElideRight, width);
        }
        first = tried;
    }
    // Reached when no break was needed; text that fits comes back unchanged.
    return metrics.elidedText(text, Qt::ElideRight, width);
}

} // namespace

ShareSheetRequestRow::ShareSheetRequestRow(NativeAccessRequest request,
                                           std::shared_ptr<NativeShareSheetController> controller, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    m_title =
        NativeSharedNames::questionName(request.name, request.email) + QStringLiteral(" asked to join this script.");
    auto* title = label(QString(), 12.5, QFont::Medium, this);
    title->setText(twoLines(*title, m_title, 220));
    // The tooltip carries the whole title, since the label may show it cut.
    title->setToolTip(m_title);
    column->addWidget(title);
    auto* email = label(QString(), 11.5, QFont::Normal, this);
    email->setText(email->fontMetrics().elidedText(request.email, Qt::ElideRight, 220));
    setColor(email, secondary(*this));
    column->addWidget(email);
    row->addLayout(column, 1);
    row->addSpacing(8);

    m_decline = new QPushButton(QStringLiteral("Decline"), this);
    m_letIn = new QPushButton(QStringLiteral("Let them in"), this);
    ShareSheetStyle::makeProminent(m_letIn);
    for (QPushButton* button : {m_decline, m_letIn}) {
        button->setFont(ShareSheetStyle::font(*this, 11.5));
        button->setEnabled(!controller->busy());
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    // The handlers keep their own copy of the request and a weak pointer, so a row waiting for
    // deletion does not keep the controller alive.
    std::weak_ptr<NativeShareSheetController> weak = controller;
    connect(m_decline, &QPushButton::clicked, this, [weak, request] {
        if (auto c = weak.lock())
            c->answer(request, false);
    });
    connect(m_letIn, &QPushButton::clicked, this, [weak, request] {
        if (auto c = weak.lock())
            c->answer(request, true);
    });
}
