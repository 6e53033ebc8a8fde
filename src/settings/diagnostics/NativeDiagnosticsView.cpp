/*
 * Builds the review screen and the sent screen once, both in one layout, and lets refresh() choose
 * between them from the model's phase. Clicks and keys lead to the model's copy() and send() or to
 * the close callback; the model answers with changed(), which runs refresh() again. The state of
 * the upload stays in the model, so refresh() sets the widgets afresh from whatever phase it
 * finds. The report text is set at construction and not touched again.
 */
#include "settings/diagnostics/NativeDiagnosticsView.h"

#include "icons/SystemSymbol.h"
#include "library/LibraryStyle.h"
#include "settings/diagnostics/NativeDiagnosticsModel.h"
#include "crypto_screens/SupportCodeLine.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// Makes a wrapping label. Plain text format keeps markup characters in a message from being read
// as HTML. A secondary label uses the normal text colour at 60% opacity, so it follows the palette
// it was created with.
QLabel* text(const QString& content, QWidget* parent, bool secondary = false)
{
    auto* label = new QLabel(content, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (secondary) {
        QPalette colors = label->palette();
        QColor dim = colors.color(QPalette::WindowText);
        dim.setAlphaF(0.6f);
        colors.setColor(QPalette::WindowText, dim);
        label->setPalette(colors);
    }
    return label;
}

// A symbol and a wrapping text, in one row.
QWidget* iconLabel(const QString& symbol, QLabel* label, const QColor& color, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* image = new QLabel(row);
    image->setPixmap(SystemSymbol::pixmap(symbol, QSize(16, 16), color, parent->devicePixelRatioF()));
    layout->addWidget(image, 0, Qt::AlignTop);
    // The label may arrive without a parent; from here the row owns it and deletes it.
    label->setParent(row);
    layout->addWidget(label, 1);
    return row;
}

// Scales the base font rather than fixing a size: a 13 pt base gives 13 * 1.4 = 18.2 pt. It relies
// on a base set in points, since pointSizeF() is -1 for a font set in pixels.
QFont title2(const QFont& base)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 1.4);
    font.setWeight(QFont::DemiBold);
    return font;
}

QString address()
{
    return QString::fromLatin1(NativeDiagnosticsModel::supportAddress);
}

} // namespace

// The model is borrowed, not owned, and must be alive during construction, which reads its text
// and phase. An empty close callback is allowed; Cancel and Done then do nothing.
NativeDiagnosticsView::NativeDiagnosticsView(NativeDiagnosticsModel& model, std::function<void()> close,
                                             QWidget* parent)
    : QWidget(parent)
    , m_model(&model)
    , m_close(std::move(close))
{
    setObjectName(QStringLiteral("diagnosticsView"));
    setFixedWidth(560);
    m_screens = new QVBoxLayout(this);
    m_screens->setContentsMargins(0, 0, 0, 0);

    m_review = new QWidget(this);
    auto* column = new QVBoxLayout(m_review);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    QLabel* heading = text(tr("Send diagnostics"), m_review);
    heading->setFont(title2(font()));
    header->addWidget(heading);
    header->addWidget(text(tr("This is exactly what Quirewell will send to help support find a problem. It never "
                              "includes your scripts, titles or file names."),
                           m_review, true));
    column->addLayout(header);

    m_report = new QPlainTextEdit(m_review);
    m_report->setReadOnly(true);
    // A stop of Tab (read-only text the keys scroll), so a screen reader names it.
    m_report->setAccessibleName(tr("Diagnostics report"));
    // Filled once, as the model's report does not change during its life; a new report comes with
    // a new view.
    m_report->setPlainText(model.text());
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(11);
    m_report->setFont(mono);
    m_report->setFixedHeight(300);
    m_report->document()->setDocumentMargin(12);
    m_report->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    column->addWidget(m_report);

    // Created without a parent because iconLabel() puts it in its row. It exists before the row so
    // that the icon can take its dimmed colour.
    QLabel* hint =
        text(tr("Sign in to Quirewell to send this, or copy it into an email to ") + address() + u'.', nullptr, true);
    m_hint = iconLabel(QStringLiteral("person.crop.circle.badge.exclamationmark"), hint,
                       hint->palette().color(QPalette::WindowText), m_review);
    column->addWidget(m_hint);

    m_failure = new QWidget(m_review);
    auto* failure = new QVBoxLayout(m_failure);
    failure->setContentsMargins(0, 0, 0, 0);
    failure->setSpacing(4);
    // Starts empty; refresh() fills it when a send fails. The label is kept as a member because
    // iconLabel() returns only the row around it.
    m_failureMessage = text({}, nullptr);
    QPalette red = m_failureMessage->palette();
    red.setColor(QPalette::WindowText, QColor(0xd7, 0x26, 0x1e));
    m_failureMessage->setPalette(red);
    failure->addWidget(
        iconLabel(QStringLiteral("exclamationmark.circle"), m_failureMessage, QColor(0xd7, 0x26, 0x1e), m_failure));
    m_code = new SupportCodeLine(m_failure);
    failure->addWidget(m_code);
    column->addWidget(m_failure);

    auto* buttons = new QHBoxLayout;
    m_copy = new QPushButton(m_review);
    // Push buttons in a dialog become auto-default, which would let Return trigger Copy; this
    // keeps that role for Send.
    m_copy->setAutoDefault(false);
    buttons->addWidget(m_copy);
    buttons->addStretch();
    m_spinner = new QProgressBar(m_review);
    // An equal minimum and maximum of 0 puts the bar in its busy state, as the upload reports no
    // progress.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(40, 12);
    buttons->addWidget(m_spinner);
    m_cancel = new QPushButton(tr("Cancel"), m_review);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    m_send = new QPushButton(tr("Send"), m_review);
    m_send->setDefault(true);
    LibraryStyle::makeProminent(*m_send);
    buttons->addWidget(m_send);
    column->addLayout(buttons);
    m_screens->addWidget(m_review);

    m_sent = new QWidget(this);
    auto* sent = new QVBoxLayout(m_sent);
    sent->setContentsMargins(24, 24, 24, 24);
    sent->setSpacing(14);
    auto* check = new QLabel(m_sent);
    check->setPixmap(SystemSymbol::pixmap(QStringLiteral("checkmark.circle"), QSize(38, 38),
                                          palette().color(QPalette::Highlight), devicePixelRatioF()));
    check->setAlignment(Qt::AlignHCenter);
    sent->addWidget(check);
    QLabel* done = text(tr("Diagnostics sent"), m_sent);
    done->setFont(title2(font()));
    done->setAlignment(Qt::AlignHCenter);
    sent->addWidget(done);
    m_reference = new QLabel(m_sent);
    // The one rich text label here, needed for the monospaced span; whatever is put into it must
    // be escaped first.
    m_reference->setTextFormat(Qt::RichText);
    m_reference->setAlignment(Qt::AlignHCenter);
    m_reference->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    sent->addWidget(m_reference);
    m_sentText = text({}, m_sent, true);
    m_sentText->setAlignment(Qt::AlignHCenter);
    sent->addWidget(m_sentText);
    auto* doneRow = new QHBoxLayout;
    doneRow->addStretch();
    m_done = new QPushButton(tr("Done"), m_sent);
    m_done->setDefault(true);
    LibraryStyle::makeProminent(*m_done);
    doneRow->addWidget(m_done);
    sent->addLayout(doneRow);

    m_screens->addWidget(m_sent);

    connect(m_copy, &QPushButton::clicked, this, [this] {
        if (m_model)
            m_model->copy();
    });
    connect(m_send, &QPushButton::clicked, this, [this] {
        // The returned task is dropped on purpose of the call: the coroutine has already started
        // and runs on by itself, and its outcome arrives through changed().
        if (m_model)
            m_model->send();
    });
    const auto closeWindow = [this] {
        if (m_close)
            m_close();
    };
    connect(m_cancel, &QPushButton::clicked, this, closeWindow);
    connect(m_done, &QPushButton::clicked, this, closeWindow);
    // Escape cancels only on the review screen; Return presses whichever default button shows.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_review);
    // Limits the shortcut to focus within the review screen, so it does not act for other windows.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this, closeWindow] {
        if (m_review->isVisible())
            closeWindow();
    });
    // Return and the keypad's Enter are separate key codes, so each needs its own shortcut.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), this);
        enter->setContext(Qt::WidgetWithChildrenShortcut);
        connect(enter, &QShortcut::activated, this, [this] {
            QPushButton* target = m_sent->isVisible() ? m_done : m_send;
            // While signed out or uploading, Send is disabled and the key does nothing.
            if (target->isEnabled())
                target->click();
        });
    }
    connect(&model, &NativeDiagnosticsModel::changed, this, &NativeDiagnosticsView::refresh);
    // Needed for the first display: changed() has not been emitted yet, and both screens would
    // otherwise be visible.
    refresh();
}

void NativeDiagnosticsView::refresh()
{
    if (!m_model)
        return;
    using Kind = NativeDiagnosticsModel::Phase::Kind;
    const NativeDiagnosticsModel::Phase& phase = m_model->phase();
    // One screen shows at a time, and the window takes its height.
    const auto showScreen = [](QWidget* shown, QWidget* hidden) {
        // Hiding comes first so the two screens never take up height together.
        hidden->hide();
        shown->show();
    };
    if (phase.kind == Kind::sent) {
        showScreen(m_sent, m_review);
        // The upload can succeed without a usable reference; the text then asks the user to say
        // when it was sent instead.
        if (phase.reference) {
            const QString mono = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
            // The reference is escaped because the label reads HTML: "a<b" goes in as "a&lt;b".
            // Both values are passed in one arg() call, so a "%1" inside one of them is not
            // replaced in turn.
            m_reference->setText(tr("Reference ")
                                 + QStringLiteral("<span style=\"font-family:'%1'; font-weight:600\">%2</span>")
                                       .arg(mono, phase.reference->toHtmlEscaped()));
            m_reference->show();
            m_sentText->setText(tr("Quote this reference when you write to ") + address()
                                + tr(", so support can find what you sent."));
        } else {
            m_reference->clear();
            m_reference->hide();
            m_sentText->setText(tr("Write to ") + address() + tr(" and say when you sent it, so support can find it."));
        }
        adjustSize();
        // The sent screen differs in height from the review screen, so the surrounding window is
        // fitted too, unless the view is itself the window.
        if (QWidget* top = window(); top != this)
            top->adjustSize();
        return;
    }
    showScreen(m_review, m_sent);
    m_hint->setVisible(!m_model->isSignedIn());
    // Hidden again as soon as a retry sets the phase to sending, so an old failure does not stand
    // beside the spinner.
    m_failure->setVisible(phase.kind == Kind::failed);
    if (phase.kind == Kind::failed) {
        m_failureMessage->setText(phase.message);
        m_code->setCode(phase.supportCode, Qt::AlignLeading);
    }
    m_spinner->setVisible(phase.kind == Kind::sending);
    // After a failure the button is enabled again for another try; signed out, it stays disabled
    // and the hint above explains why.
    m_send->setEnabled(m_model->isSignedIn() && phase.kind != Kind::sending);
    // The label stays at "Copied" for the rest of this model's life, as nothing sets the flag
    // back; the next show() starts over with "Copy".
    m_copy->setText(m_model->copied() ? tr("Copied") : tr("Copy"));
    m_copy->setIcon(SystemSymbol::icon(m_model->copied() ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc")));
    adjustSize();
}
