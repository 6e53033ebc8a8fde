/*
 * Builds the library page that lists local files and cloud scripts together, newest first. Changes
 * in the library, the cloud, the access state or the encryption account lead to rebuild(), which
 * recomputes m_entries and hands matching rows to the model. Row numbers coming back from the list
 * index m_entries, so both must keep the same order and length. The cloud side is optional: until
 * setCloud() has attached it, only files appear.
 */
#include "library/LocalLibraryPane.h"

#include "cloud/library/CloudDocumentLibrary.h"
#include "icons/SystemSymbol.h"
#include "library/CloudLibraryCoordination.h"
#include "library/LibraryRowList.h"
#include "library/LibraryStyle.h"
#include "library/LocalDocumentLibrary.h"
#include "library/LocalLibraryDesktop.h"
#include "service/NativeAccessController.h"
#include "service/encryption/NativeEncryptionController.h"
#include "window/NativeScriptLocationLabel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

LocalLibraryPane::LocalLibraryPane(LocalDocumentLibrary& library, std::shared_ptr<NativeSharedClock> clock,
                                   QWidget* parent)
    : QWidget(parent)
    , m_library(library)
    , m_clock(std::move(clock))
{
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The header must exist before the rebuild() below, which writes to the m_subtitle made there.
    column->addWidget(makeHeader());
    column->addWidget(LibraryStyle::makeDivider(this));

    m_content = new QStackedWidget(this);
    // Added first, so the empty state is page 0; rebuild() and showsEmptyState() rely on that
    // index.
    m_content->addWidget(makeEmptyState());
    // Takes m_clock, as the clock parameter was already moved from in the initializer list.
    m_rows = new LibraryRowModel(m_clock, this);
    m_list = LibraryRowList::make(*m_content, QStringLiteral("Recent"), *m_rows);
    column->addWidget(m_content, 1);

    column->addWidget(LibraryStyle::makeDivider(this));
    column->addWidget(makeFooter());

    LibraryRowList::wire(
        *m_list, *this, [this](int row) { activate(row); },
        [this](int row, QWidget* parent) { return makeContextMenu(row, parent); });
    connect(&m_library, &LocalDocumentLibrary::documentsChanged, this, &LocalLibraryPane::rebuild);
    rebuild();
}

LocalLibraryPane::~LocalLibraryPane() = default;

QString LocalLibraryPane::RecentEntry::id() const
{
    // The prefixes keep a file path and a cloud document id from ever giving the same row id.
    if (const LocalDocumentItem* item = file())
        return QStringLiteral("file:") + item->path;
    return QStringLiteral("cloud:") + cloud()->document.id;
}

QDateTime LocalLibraryPane::RecentEntry::modifiedAt() const
{
    if (const LocalDocumentItem* item = file())
        return item->modifiedAt;
    // An entry holds either a file or a cloud row, so with no file cloud() is dereferenced without
    // a check.
    return cloud()->document.updatedAt;
}

QList<LocalLibraryPane::RecentEntry> LocalLibraryPane::recentEntries(const QList<LocalDocumentItem>& documents,
                                                                     const QList<CloudLibraryRow>& cloudRows)
{
    QList<RecentEntry> entries;
    entries.reserve(documents.size() + cloudRows.size());
    for (const LocalDocumentItem& item : documents)
        entries.append({item});
    for (const CloudLibraryRow& row : cloudRows)
        entries.append({row});
    // Stable, so entries with equal times keep the order of appending: files before cloud rows,
    // each group in the order it was given. Files dated 10:00 and 08:00 with a cloud row at 10:00
    // come out as file, cloud, file.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const RecentEntry& a, const RecentEntry& b) { return a.modifiedAt() > b.modifiedAt(); });
    return entries;
}

// Attaches the cloud side, after which rebuild() may list cloud rows. Access and encryption may be
// null: the page then counts as signed out, or shows no encryption note. The coordination is
// copied, so the caller's object need not live on.
void LocalLibraryPane::setCloud(CloudDocumentLibrary& cloudLibrary, NativeAccessController* access,
                                NativeEncryptionController* encryption, const CloudLibraryCoordination& coordination)
{
    m_cloudLibrary = &cloudLibrary;
    m_access = access;
    m_encryption = encryption;
    // Set together with m_cloudLibrary, so code that has checked the library may dereference both.
    m_coordination = std::make_unique<CloudLibraryCoordination>(coordination);
    // The three signals share one member pointer type, which lets a single loop connect them.
    for (auto signal : {&CloudDocumentLibrary::stateChanged, &CloudDocumentLibrary::rowsChanged,
                        &CloudDocumentLibrary::openingDocumentIDChanged})
        connect(&cloudLibrary, signal, this, &LocalLibraryPane::rebuild);
    if (access)
        connect(access, &NativeAccessController::stateChanged, this, &LocalLibraryPane::rebuild);
    if (encryption)
        connect(encryption, &NativeEncryptionController::accountChanged, this, &LocalLibraryPane::rebuild);
    // Shows what the cloud library already holds, without waiting for one of the signals.
    rebuild();
}

bool LocalLibraryPane::cloudLoaded() const
{
    // Cloud rows count only in the loaded state; in any other, the page falls back to files alone
    // and the subtitle that speaks only of them.
    return m_cloudLibrary && m_cloudLibrary->state().kind == CloudLibraryState::Kind::loaded;
}

bool LocalLibraryPane::signedIn() const
{
    // Having no access controller counts as signed out, which keeps the move to the cloud out of
    // the context menu.
    return m_access && m_access->state().kind == NativeAccessState::Kind::account;
}

void LocalLibraryPane::activate(int index)
{
    // A row number outside the list, such as -1, is ignored.
    if (index < 0 || index >= m_entries.size())
        return;
    // A copy, because item points into the entry and has to stay valid even if opening leads to
    // rebuild(), which replaces m_entries.
    const RecentEntry entry = m_entries.at(index);
    if (const LocalDocumentItem* item = entry.file()) {
        m_library.open(item->path);
        return;
    }
    // While a cloud script opens, no cloud row answers.
    if (m_cloudLibrary && !m_cloudLibrary->openingDocumentID())
        CloudLibraryActions::open(*entry.cloud(), {*m_cloudLibrary, m_encryption, *m_coordination});
}

QMenu* LocalLibraryPane::makeContextMenu(int index, QWidget* parent)
{
    if (index < 0 || index >= m_entries.size())
        return nullptr;
    const RecentEntry& entry = m_entries.at(index);
    if (const LocalDocumentItem* item = entry.file())
        return makeContextMenu(*item, parent);
    return m_cloudLibrary
        ? CloudLibraryActions::menu(*entry.cloud(), {*m_cloudLibrary, m_encryption, *m_coordination}, parent)
        : nullptr;
}

bool LocalLibraryPane::showsEmptyState() const
{
    return m_content->currentIndex() == 0;
}

QString LocalLibraryPane::subtitle() const
{
    return m_subtitle->text();
}

// Both New Screenplay buttons end here, so they create with the same title and the same choice of
// cloud folder.
void LocalLibraryPane::createScreenplay()
{
    m_library.createDocument(QString::fromLatin1(newScriptTitle), m_library.cloudFolderForNewScripts());
}

QMenu* LocalLibraryPane::makeContextMenu(const LocalDocumentItem& item, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // The actions capture this copy, since item belongs to m_entries and a rebuild() while the
    // menu is open would leave a reference to it dangling.
    const QString path = item.path;
    menu->addAction(QStringLiteral("Open"), this, [this, path] { m_library.open(path); });
    menu->addAction(QStringLiteral("Show in file manager"), this,
                    [this, path] { m_library.desktop().revealFile(path); });
    // Only these two formats can be moved to the cloud; a file of any other format gets just the
    // first two actions.
    const bool movable =
        item.format == ScreenplayFileFormat::quirewell || item.format == ScreenplayFileFormat::legacyQuirewell;
    if (signedIn() && movable) {
        menu->addSeparator();
        menu->addAction(QStringLiteral("Move to Quirewell Cloud…"), this, [this, path] {
            // Checked when the action is triggered: signedIn() says nothing about m_coordination,
            // and the callback inside it may be empty.
            if (m_coordination && m_coordination->moveFileToCloud)
                m_coordination->moveFileToCloud(path);
        });
    }
    return menu;
}

void LocalLibraryPane::rebuild()
{
    const bool loaded = cloudLoaded();
    // rows() is read only when loaded, which also proves that m_cloudLibrary is set.
    m_entries = recentEntries(m_library.documents(), loaded ? m_cloudLibrary->rows() : QList<CloudLibraryRow>());
    m_subtitle->setText(
        loaded ? QStringLiteral("Scripts on This Computer and in Quirewell Cloud, each marked by where it lives.")
               : QStringLiteral("Files on this computer open immediately, with or without a connection."));
    const bool cloudOpening = m_cloudLibrary && m_cloudLibrary->openingDocumentID().has_value();
    QList<LibraryRowModel::Row> rows;
    rows.reserve(m_entries.size());
    for (const RecentEntry& entry : std::as_const(m_entries)) {
        // Both builders set location, which the dereference below depends on.
        LibraryRowModel::Row row = entry.file() ? fileRow(*entry.file()) : cloudRow(*entry.cloud());
        row.id = entry.id();
        // While one cloud script opens, every cloud row is disabled, the opening one included, in
        // step with the check in activate(); file rows stay usable.
        if (entry.cloud() && cloudOpening)
            row.enabled = false;
        // A screen reader names the row as the writer reads it: the script, then where it lives.
        const QString place = NativeScriptLocationLabel::content(*row.location).title;
        row.accessibleName = row.title;
        // The comma appears only when there is a detail to follow it, as in the place followed by
        // “, Not encrypted yet”.
        row.accessibleDescription = row.detail.isEmpty() ? place : place + QStringLiteral(", ") + row.detail;
        rows.append(row);
    }
    m_rows->setRows(std::move(rows));
    m_content->setCurrentIndex(m_entries.isEmpty() ? 0 : 1);
}

LibraryRowModel::Row LocalLibraryPane::fileRow(const LocalDocumentItem& item) const
{
    LibraryRowModel::Row row;
    row.title = item.title;
    row.symbol = ScreenplayFileFormats::rowSymbol(item.format);
    row.location = NativeScriptStorage::ThisComputer;
    row.detail = ScreenplayFileFormats::rowDetail(item.format);
    row.modifiedAt = item.modifiedAt;
    return row;
}

// Picks one of three looks: readable, waiting for an update, or locked. The rows come from the
// cloud library itself, so m_cloudLibrary is used here without a check.
LibraryRowModel::Row LocalLibraryPane::cloudRow(const CloudLibraryRow& cloud) const
{
    LibraryRowModel::Row row;
    row.location = NativeScriptStorage::Cloud;
    row.modifiedAt = cloud.document.updatedAt;
    // An empty optional equals no id, so no row is marked as opening while nothing opens.
    row.opening = m_cloudLibrary->openingDocumentID() == cloud.document.id;
    if (cloud.content.isReadable()) {
        row.title = cloud.content.title;
        row.symbol = QStringLiteral("doc.text");
        // All three fields must be unset: a document with only metaCt present gets no note. The
        // note also needs an account in the migrating state, so without an encryption controller
        // it never appears.
        const bool inTheClear = !cloud.document.encVersion && !cloud.document.wrappedDek && !cloud.document.metaCt;
        const auto& account = m_encryption ? m_encryption->account() : std::nullopt;
        if (inTheClear && account && account->state == NativeEncryptionAccount::State::migrating)
            row.detail = QStringLiteral("Not encrypted yet");
    } else if (cloud.content.kind == CloudLibraryRow::Content::Kind::needsUpdate) {
        // Written by a newer client: its copy on this computer opens; only syncing waits for the update.
        row.title = cloud.content.title.isEmpty() ? QStringLiteral("Untitled") : cloud.content.title;
        row.symbol = QStringLiteral("doc.text");
        row.detail = QStringLiteral("Update Quirewell to sync");
    } else {
        // Content that is neither readable nor needsUpdate ends here, under a fixed title in place
        // of its own.
        row.title = QStringLiteral("Locked");
        row.muted = true;
        row.symbol = QStringLiteral("lock.doc");
        row.detail = QStringLiteral("Unlock to see this script");
    }
    return row;
}

// Builds the title row with its two buttons. The subtitle starts with the text about local files,
// and rebuild() replaces it once the cloud is loaded.
QWidget* LocalLibraryPane::makeHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(28, 24, 28, 24);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("Recent"), header);
    title->setFont(LibraryStyle::font(LibraryStyle::TextStyle::largeTitle, QFont::DemiBold));
    titles->addWidget(title);
    // Signed out, only this computer's files are listed.
    m_subtitle =
        new QLabel(QStringLiteral("Files on this computer open immediately, with or without a connection."), header);
    // It wraps, as the other headers' descriptions do, so that it reads whole at any width of the window.
    m_subtitle->setWordWrap(true);
    LibraryStyle::setTextColor(*m_subtitle, LibraryStyle::secondary(*this));
    titles->addWidget(m_subtitle);
    // Stretch 1 gives the titles the spare width, so the buttons keep their size at the far edge.
    row->addLayout(titles, 1);

    m_open = new QPushButton(SystemSymbol::icon(QStringLiteral("folder")), QStringLiteral("Open…"), header);
    m_open->setAutoDefault(false);
    connect(m_open, &QPushButton::clicked, &m_library, &LocalDocumentLibrary::chooseAndOpenDocument);
    row->addWidget(m_open, 0, Qt::AlignVCenter);
    m_new = new QPushButton(QStringLiteral("New Screenplay"), header);
    m_new->setIcon(QIcon(SystemSymbol::pixmap(QStringLiteral("plus"), QSize(16, 16),
                                              palette().color(QPalette::HighlightedText), devicePixelRatioF())));
    m_new->setDefault(true);
    LibraryStyle::makeProminent(*m_new);
    connect(m_new, &QPushButton::clicked, this, &LocalLibraryPane::createScreenplay);
    row->addWidget(m_new, 0, Qt::AlignVCenter);
    return header;
}

QWidget* LocalLibraryPane::makeEmptyState()
{
    auto* empty = new QWidget(this);
    auto* column = new QVBoxLayout(empty);
    column->setSpacing(10);
    // This stretch and the one at the end centre the block vertically; the pair around the buttons
    // centres them horizontally.
    column->addStretch();
    auto* icon = new QLabel(empty);
    icon->setPixmap(SystemSymbol::pixmap(QStringLiteral("doc.text"), QSize(40, 40), LibraryStyle::secondary(*this),
                                         devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* label = new QLabel(QStringLiteral("No screenplays yet"), empty);
    label->setFont(LibraryStyle::font(LibraryStyle::TextStyle::title2, QFont::DemiBold));
    column->addWidget(label, 0, Qt::AlignHCenter);
    auto* description =
        new QLabel(QStringLiteral("Create a screenplay or import .qwg, .fdx, or Fountain files."), empty);
    LibraryStyle::setTextColor(*description, LibraryStyle::secondary(*this));
    column->addWidget(description, 0, Qt::AlignHCenter);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* create = new QPushButton(QStringLiteral("New Screenplay"), empty);
    // The object names tell these two buttons from the header's, which carry the same texts and
    // start the same actions.
    create->setObjectName(QStringLiteral("emptyNewScreenplay"));
    connect(create, &QPushButton::clicked, this, &LocalLibraryPane::createScreenplay);
    buttons->addWidget(create);
    auto* open = new QPushButton(QStringLiteral("Open…"), empty);
    open->setObjectName(QStringLiteral("emptyOpen"));
    connect(open, &QPushButton::clicked, &m_library, &LocalDocumentLibrary::chooseAndOpenDocument);
    buttons->addWidget(open);
    buttons->addStretch();
    column->addLayout(buttons);
    column->addStretch();
    return empty;
}

QWidget* LocalLibraryPane::makeFooter()
{
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(28, 12, 28, 12);
    m_showFolder = new QPushButton(QStringLiteral("Show Quirewell Folder"), footer);
    m_showFolder->setFlat(true);
    m_showFolder->setCursor(Qt::PointingHandCursor);
    // palette() returns a const reference, so the change is made on a copy and has to be set back.
    // Only the button text takes the link colour.
    QPalette link = m_showFolder->palette();
    link.setColor(QPalette::ButtonText, link.color(QPalette::Link));
    m_showFolder->setPalette(link);
    connect(m_showFolder, &QPushButton::clicked, &m_library, &LocalDocumentLibrary::showLibraryFolder);
    row->addWidget(m_showFolder, 0, Qt::AlignVCenter);
    // The stretch pushes the button and the path text to opposite ends of the footer.
    row->addStretch();
    // Fixed text: the folder as the writer knows it, not its real location.
    auto* place = new QLabel(QStringLiteral("~/Documents/Quirewell"), footer);
    place->setFont(LibraryStyle::font(LibraryStyle::TextStyle::caption));
    LibraryStyle::setTextColor(*place, LibraryStyle::tertiary(*this));
    row->addWidget(place, 0, Qt::AlignVCenter);
    return footer;
}
