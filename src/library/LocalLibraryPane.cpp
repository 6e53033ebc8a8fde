#include "library/LocalLibraryPane.h"

#include "icons/SystemSymbol.h"
#include "library/LibraryRowLabel.h"
#include "library/LibraryStyle.h"
#include "library/LocalDocumentLibrary.h"
#include "library/LocalLibraryDesktop.h"
#include "platform/PlatformWords.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette palette = line->palette();
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.15f);
    palette.setColor(QPalette::WindowText, color);
    line->setPalette(palette);
    return line;
}

} // namespace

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
    column->addWidget(makeHeader());
    column->addWidget(divider(this));

    m_content = new QStackedWidget(this);
    m_content->addWidget(makeEmptyState());
    // The list sits inset from the pane's edges.
    auto* inset = new QWidget(m_content);
    auto* insetLayout = new QVBoxLayout(inset);
    insetLayout->setContentsMargins(16, 10, 16, 10);
    m_list = new QListWidget(inset);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    insetLayout->addWidget(m_list);
    m_content->addWidget(inset);
    column->addWidget(m_content, 1);

    column->addWidget(divider(this));
    column->addWidget(makeFooter());

    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const qsizetype row = m_list->row(item);
        if (row >= 0 && row < m_entries.size())
            m_library.open(m_entries.at(row).path);
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        const QListWidgetItem* item = m_list->itemAt(position);
        const qsizetype row = item ? m_list->row(item) : -1;
        if (row < 0 || row >= m_entries.size())
            return;
        QMenu* menu = makeContextMenu(m_entries.at(row), this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_list->viewport()->mapToGlobal(position));
    });
    connect(&m_library, &LocalDocumentLibrary::documentsChanged, this, &LocalLibraryPane::rebuild);
    rebuild();
}

QList<LocalDocumentItem> LocalLibraryPane::recentEntries(const QList<LocalDocumentItem>& documents)
{
    QList<LocalDocumentItem> entries = documents;
    std::stable_sort(entries.begin(), entries.end(), [](const LocalDocumentItem& a, const LocalDocumentItem& b) {
        return a.modifiedAt > b.modifiedAt;
    });
    return entries;
}

bool LocalLibraryPane::showsEmptyState() const
{
    return m_content->currentIndex() == 0;
}

QString LocalLibraryPane::subtitle() const
{
    return m_subtitle->text();
}

void LocalLibraryPane::createScreenplay()
{
    m_library.createDocument(QString::fromLatin1(newScriptTitle));
}

QMenu* LocalLibraryPane::makeContextMenu(const LocalDocumentItem& item, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const QString path = item.path;
    menu->addAction(QStringLiteral("Open"), this, [this, path] { m_library.open(path); });
    menu->addAction(withPlatformWords(QStringLiteral("Show in Finder")), this,
                    [this, path] { m_library.desktop().revealFile(path); });
    return menu;
}

void LocalLibraryPane::rebuild()
{
    m_entries = recentEntries(m_library.documents());
    m_list->clear();
    for (const LocalDocumentItem& entry : std::as_const(m_entries)) {
        LibraryRowLabel::Content content;
        content.title = entry.title;
        content.systemImage = ScreenplayFileFormats::rowSymbol(entry.format);
        content.detail = ScreenplayFileFormats::rowDetail(entry.format);
        content.modifiedAt = entry.modifiedAt;
        auto* row = new LibraryRowLabel(content, m_clock);
        auto* item = new QListWidgetItem(m_list);
        item->setData(Qt::UserRole, QString(QStringLiteral("file:") + entry.path));
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
    }
    m_content->setCurrentIndex(m_entries.isEmpty() ? 0 : 1);
}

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
    m_subtitle = new QLabel(
        withPlatformWords(QStringLiteral("Files on this Mac open immediately, with or without a connection.")), header);
    LibraryStyle::setTextColor(*m_subtitle, LibraryStyle::secondary(*this));
    titles->addWidget(m_subtitle);
    row->addLayout(titles);
    row->addStretch();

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
    QPalette link = m_showFolder->palette();
    link.setColor(QPalette::ButtonText, link.color(QPalette::Link));
    m_showFolder->setPalette(link);
    connect(m_showFolder, &QPushButton::clicked, &m_library, &LocalDocumentLibrary::showLibraryFolder);
    row->addWidget(m_showFolder, 0, Qt::AlignVCenter);
    row->addStretch();
    // Fixed text: the folder as the writer knows it, not its real location.
    auto* place = new QLabel(QStringLiteral("~/Documents/Quirewell"), footer);
    place->setFont(LibraryStyle::font(LibraryStyle::TextStyle::caption));
    LibraryStyle::setTextColor(*place, LibraryStyle::tertiary(*this));
    row->addWidget(place, 0, Qt::AlignVCenter);
    return footer;
}
