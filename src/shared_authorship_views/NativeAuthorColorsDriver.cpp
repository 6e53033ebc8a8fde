/*
 * Keeps the author colours over a text view in step with the document, the scroll position and the
 * attribution model. Triggers end in changed(), which queues one read(); read() asks the overlay
 * which nearby lines it lacks, and readLines() fetches their runs, names and colours them and
 * passes them back. turn() switches all this on and off. m_generation is shared by turn() and
 * read(), so that an answer overtaken by either is dropped.
 */
#include "shared_authorship_views/NativeAuthorColorsDriver.h"

#include "document/ScreenplayDocument.h"
#include "editor/ScreenplayTextView.h"
#include "service/NativeSharedMember.h"
#include "shared_adapters/presence/NativeCollaboratorColors.h"
#include "shared_adapters/presence/NativePresenceEntries.h"
#include "shared_authorship/NativeAttributionModel.h"
#include "shared_authorship/NativeAttributionNames.h"
#include "shared_authorship/NativeAttributionSource.h"
#include "shared_authorship_views/NativeAuthorColorsOverlay.h"
#include "shared/model/SharedText.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {

// The scroll area the text view scrolls in, other than its own.
QAbstractScrollArea* enclosingScrollArea(QWidget* view)
{
    // Starts at the parent, because the text view may itself be a scroll area and must not be
    // found.
    for (QWidget* up = view ? view->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up))
            return area;
    }
    return nullptr;
}

} // namespace

NativeAuthorColorsDriver::NativeAuthorColorsDriver(ScreenplayTextView& textView, ScreenplayDocument& document,
                                                   NativeAttributionModel& model)
    : m_textView(&textView)
    , m_document(&document)
    , m_model(&model)
{
    m_overlay = new NativeAuthorColorsOverlay(textView);
    m_overlay->hide();
    const QPointer<NativeAuthorColorsDriver> self(this);
    // Colours depend on whether the palette is dark, so runs coloured for the old appearance are
    // dropped and read again.
    m_overlay->appearanceChanged = [self] {
        if (!self)
            return;
        self->m_overlay->reset();
        self->changed();
    };
    watch(model);
    if (model.authorColors())
        turn(true);
}

void NativeAuthorColorsDriver::watch(NativeAttributionModel& model)
{
    m_watch = connect(&model, &NativeAttributionModel::authorColorsChanged, this, [this](bool on) {
        if (on != m_on)
            turn(on);
    });
    // Names and colours are baked into the runs when they are read, so a new member list needs a
    // fresh read. While off there is nothing to renew.
    m_renamed = connect(&model, &NativeAttributionModel::membersVersionChanged, this, [this] {
        if (!m_on)
            return;
        m_overlay->reset();
        changed();
    });
}

void NativeAuthorColorsDriver::setModel(NativeAttributionModel& model)
{
    if (m_model == &model)
        return;
    // A driver that stopped following the switch stays stopped.
    const bool following = bool(m_watch);
    disconnect(m_watch);
    disconnect(m_renamed);
    m_watch = {};
    m_renamed = {};
    // Runs read for the old model are dropped with it.
    turn(false);
    m_model = &model;
    // A stopped driver still takes the new model, but stays off and connects to none of its
    // signals.
    if (!following)
        return;
    watch(model);
    if (model.authorColors())
        turn(true);
}

NativeAuthorColorsDriver::~NativeAuthorColorsDriver()
{
    disconnect(m_watch);
    disconnect(m_renamed);
    disconnect(m_scrolled);
    // The overlay may already be gone; the pointer is then null and the delete does nothing.
    delete m_overlay.data();
}

void NativeAuthorColorsDriver::changed()
{
    if (!m_on || m_scheduled)
        return;
    m_scheduled = true;
    // The zero timer gathers triggers: an edit and three scroll steps in one turn give one read.
    // The flag is cleared before read(), so a change arriving during it can queue another.
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        read();
    });
}

void NativeAuthorColorsDriver::turn(bool on)
{
    m_on = on;
    if (!m_textView || !m_overlay)
        return;
    if (!on) {
        // Makes a read still awaiting its answer outdated, so it cannot fill the overlay after it
        // was reset and hidden.
        ++m_generation;
        m_overlay->reset();
        m_overlay->hide();
        disconnect(m_scrolled);
        m_scrolled = {};
        return;
    }
    m_overlay->show();
    m_overlay->raise();
    // Turning on twice must not connect twice, or each scroll step would call changed() more than
    // once.
    if (!m_scrolled) {
        if (QAbstractScrollArea* area = enclosingScrollArea(m_textView))
            m_scrolled =
                connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &NativeAuthorColorsDriver::changed);
    }
    changed();
}

void NativeAuthorColorsDriver::dropWatch()
{
    disconnect(m_watch);
    m_watch = {};
}

// Leaves the model's own switch as it is. The member connection stays, but its slot does nothing
// while the driver is off, and a later setModel() sees the dropped watch and does not resume.
void NativeAuthorColorsDriver::stop()
{
    turn(false);
    dropWatch();
}

void NativeAuthorColorsDriver::read()
{
    // Checked again because the driver may have been turned off, or the view or model destroyed,
    // since the read was queued.
    if (!m_document || !m_on || !m_overlay || !m_model)
        return;
    // The overlay needs the current elements before it is asked for the range and the unread
    // lines.
    m_overlay->setElements(m_document->model().elements);
    const auto range = m_overlay->nearbyCharacters();
    if (!range)
        return;
    QList<ScreenplayElement> lines = m_overlay->unread(*range);
    // Returns before the generation is raised, so scrolling over lines already read does not
    // discard an answer still on its way.
    if (lines.isEmpty())
        return;
    ++m_reads;
    auto running = readLines(++m_generation, std::move(lines));
    Q_UNUSED(running); // runs on by itself and drops its answer when a newer read replaced it
}

QCoro::Task<void> NativeAuthorColorsDriver::readLines(quint64 generation, QList<ScreenplayElement> lines)
{
    const QPointer<NativeAuthorColorsDriver> self(this);
    // Everything needed from the model and the overlay's palette is copied before the co_await,
    // since either may be gone afterwards. read() has just checked both pointers.
    const std::shared_ptr<NativeAttributionSource> source = m_model->source();
    const QList<NativeSharedMember> members = m_model->members();
    const QString userId = m_model->userId();
    const bool dark = NativeCollaboratorColors::isDark(m_overlay->palette());
    QList<NativeLineText> texts;
    texts.reserve(lines.size());
    for (const ScreenplayElement& line : lines)
        texts.append({line.id(), line.text()});
    if (!source)
        co_return;
    // texts is passed as a copy because it is needed again below to match the answer.
    auto asked = source->authorRuns(texts);
    const QHash<qint64, QList<NativeAuthorRun>> answer = co_await asked;
    // self comes first, as the other two conditions read members of the driver.
    if (!self || m_generation != generation || !m_overlay)
        co_return;

    const auto colors = NativeCollaboratorColors::colors(members, dark);
    const QColor grey = NativeCollaboratorColors::color(QString::fromLatin1(dark ? "#8f8f8a" : "#8a8a85"));
    // Follows the rules of NativeAttributionNames::view(), with two differences: the writer is
    // called "You", and a member without a colour gets grey instead of being passed over.
    const auto named = [&](const NativeAuthorRun& run) -> std::pair<QColor, QString> {
        if (!run.userId)
            return {grey, QString::fromLatin1(NativeAttributionNames::unknown)};
        for (const NativeSharedMember& member : members) {
            const NativeJoinedMember* joined = member.joined();
            if (!joined || !sameUnits(joined->userId, *run.userId))
                continue;
            const QColor color = colors.value(joined->userId, grey);
            if (sameUnits(*run.userId, userId))
                return {color, QStringLiteral("You")};
            return {color, NativePresenceEntries::personName(*joined)};
        }
        return {grey, QString::fromLatin1(NativeAttributionNames::formerOne)};
    };
    QList<NativeAuthorColorsOverlay::Line> coloured;
    for (const NativeLineText& text : texts) {
        const auto runs = answer.constFind(text.id);
        if (runs == answer.cend())
            continue; // read again later
        // The text the question was asked with travels along with the runs, because their from and
        // to positions refer to that text and not to a later edit.
        NativeAuthorColorsOverlay::Line line{text.id, text.text, {}};
        for (const NativeAuthorRun& run : *runs) {
            const auto [color, name] = named(run);
            line.runs.append({run.from, run.to, color, name});
        }
        coloured.append(std::move(line));
    }
    m_overlay->update(coloured);
}
