/*
 * Builds one chip of the invite field from a typed text. Validity, colours and the enabled state
 * of the remove button are settled in the constructor, so a change of text or busy state needs a
 * new chip.
 */
#include "shared_sheet/ShareSheetChip.h"

#include "icons/SystemSymbol.h"
#include "shared/engine/NativeSharedCopy.h"
#include "shared/membership/NativeSharedMembership.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

using namespace ShareSheetStyle;

namespace {
constexpr int LongestChip = 220;
}

ShareSheetChip::ShareSheetChip(const QString& text, bool busy, std::function<void()> remove, QWidget* parent)
    : ShareSheetPanel(parent)
    , m_text(text)
    , m_valid(!NativeSharedMembership::normalizedEmail(text).isEmpty())
{
    setFixedHeight(20);
    setLook(m_valid ? secondary(*this, 0.15 / 0.55) : red(0.10), m_valid ? QColor(Qt::transparent) : red(), 1, 4);
    const QColor ink = m_valid ? primary(*this) : red();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(7, 0, 3, 0);
    layout->setSpacing(3);
    m_label = label(QString(), 11.5, QFont::Normal, this);
    // Cutting the middle keeps the start of the name and the end of the domain readable; the
    // tooltip has the full text.
    m_label->setText(m_label->fontMetrics().elidedText(text, Qt::ElideMiddle, LongestChip));
    m_label->setToolTip(text);
    setColor(m_label, ink);
    layout->addWidget(m_label, 0, Qt::AlignVCenter);
    m_remove = new QToolButton(this);
    m_remove->setAutoRaise(true);
    m_remove->setFixedSize(14, 14);
    m_remove->setIconSize(QSize(8, 8));
    m_remove->setIcon(QIcon(SystemSymbol::pixmap(QStringLiteral("xmark"), QSize(8, 8), ink, devicePixelRatioF())));
    m_remove->setAccessibleName(NativeSharedCopy::remove());
    m_remove->setEnabled(!busy);
    // The callback must not be empty, as calling an empty std::function throws.
    connect(m_remove, &QToolButton::clicked, this, [remove = std::move(remove)] { remove(); });
    layout->addWidget(m_remove, 0, Qt::AlignVCenter);
}

QSize ShareSheetChip::sizeHint() const
{
    // Repeats the constructor's margins, spacing and button width, and must change with them: a
    // label 100 wide gives 127.
    return QSize(7 + m_label->sizeHint().width() + 3 + 14 + 3, 20);
}
