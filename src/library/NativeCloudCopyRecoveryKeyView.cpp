/*
 * Hands the typed key with its entry to the model and shows the model's verdict. The view itself
 * judges only whether the text is blank; a refused key comes back as recoveryErrorChanged, which
 * refreshes the error line. "Open" does not close the dialog: its owner takes it down when the
 * model stops asking. reject() tells the model first, then ends the dialog.
 */
#include "library/NativeCloudCopyRecoveryKeyView.h"

#include "library/LibraryStyle.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

NativeCloudCopyRecoveryKeyView::NativeCloudCopyRecoveryKeyView(NativeCloudCopiesModel& model,
                                                               NativeCloudCopiesModel::Entry entry, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
    , m_entry(std::move(entry))
{
    setWindowTitle(u"Recovery Key"_s);
    setFixedWidth(440);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);

    auto* heading = new QLabel(u"Open with your recovery key"_s, this);
    heading->setFont(LibraryStyle::font(LibraryStyle::TextStyle::title3, QFont::DemiBold));
    column->addWidget(heading);

    auto* explanation = new QLabel(u"This computer doesn't have the key for this copy. Your recovery "
                                   u"key opens it here, without Quirewell Cloud or your account."_s,
                                   this);
    explanation->setWordWrap(true);
    LibraryStyle::setTextColor(*explanation, LibraryStyle::secondary(*explanation));
    column->addWidget(explanation);

    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(u"Recovery key"_s);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(LibraryStyle::font(LibraryStyle::TextStyle::body).pointSizeF());
    m_field->setFont(mono);
    column->addWidget(m_field);

    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    LibraryStyle::setTextColor(*m_error, QColor(Qt::red));
    column->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(u"Cancel"_s, this);
    // Keeps Enter for "Open": an auto-default button becomes the dialog's default while it has the
    // focus.
    m_cancel->setAutoDefault(false);
    m_open = new QPushButton(u"Open"_s, this);
    m_open->setDefault(true);
    LibraryStyle::makeProminent(*m_open);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_open);
    column->addLayout(buttons);

    // Three spaces leave "Open" disabled; " AB " enables it and goes to the model with its spaces.
    const auto updateOpen = [this] {
        // Spaces and tabs alone are no key; what is sent is the text as typed.
        const QString text = m_field->text();
        m_open->setEnabled(std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c != u' ' && c != u'\t'; }));
    };
    // Run once by hand, as textChanged does not fire for the field's initial empty text.
    updateOpen();
    connect(m_field, &QLineEdit::textChanged, this, updateOpen);
    connect(m_cancel, &QPushButton::clicked, this, &NativeCloudCopyRecoveryKeyView::reject);
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (m_open->isEnabled())
            m_model.open(m_entry, m_field->text());
    });
    connect(&m_model, &NativeCloudCopiesModel::recoveryErrorChanged, this, &NativeCloudCopyRecoveryKeyView::showError);
    showError();
}

// Without an error the line is hidden and takes no room. The size is adjusted last, once text and
// visibility are settled; only the height can change, as the width is fixed.
void NativeCloudCopyRecoveryKeyView::showError()
{
    const std::optional<QString>& error = m_model.recoveryError();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    adjustSize();
}

void NativeCloudCopyRecoveryKeyView::reject()
{
    // Escape, "Cancel" and closing the sheet all dismiss it; the model then takes the sheet down.
    m_model.dismissRecoveryKey();
    // This still runs on the sheet after the model's signal, so a listener must not delete the
    // sheet on the spot.
    QDialog::reject();
}
