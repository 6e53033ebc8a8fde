/*
 * Keeps one top-level window and refills it at every show(). The report and client makers are
 * called at that moment, so the window shows the state of things as it is opened, not as it was
 * when the presenter was made. The presenter owns the model, while the window owns the view
 * through Qt's parent link; both are replaced together.
 */
#include "settings/diagnostics/NativeDiagnosticsPresenter.h"

#include "platform/WindowPlacement.h"
#include "service/NativeCloudCredentialStore.h"
#include "settings/diagnostics/NativeDiagnosticsModel.h"
#include "settings/diagnostics/NativeDiagnosticsView.h"

#include <QApplication>
#include <QScreen>
#include <QVBoxLayout>

NativeDiagnosticsPresenter::NativeDiagnosticsPresenter(ReportMaker report, ClientMaker client,
                                                       std::shared_ptr<NativeCloudCredentialStoring> credentials,
                                                       QObject* parent)
    : QObject(parent)
    , m_report(std::move(report))
    , m_client(std::move(client))
    , m_credentials(std::move(credentials))
{}

NativeDiagnosticsPresenter::~NativeDiagnosticsPresenter()
{
    // The window has no parent, so nothing else deletes it. It takes the view along, before the
    // model is released with the members.
    delete m_window.data();
}

void NativeDiagnosticsPresenter::configure(ReportMaker report, ClientMaker client,
                                           std::shared_ptr<NativeCloudCredentialStoring> credentials)
{
    // Takes effect at the next show(); a window already open keeps the model made from the old
    // makers.
    m_report = std::move(report);
    m_client = std::move(client);
    m_credentials = std::move(credentials);
}

NativeDiagnosticsView* NativeDiagnosticsPresenter::view() const
{
    return m_view.data();
}

void NativeDiagnosticsPresenter::show()
{
    // Without a report maker the window still opens, on a default report.
    const NativeDiagnostics::Report report = m_report ? m_report() : NativeDiagnostics::Report();
    // The model lives on after a close while its upload finishes; the next show() makes a new one.
    m_model = std::make_shared<NativeDiagnosticsModel>(report, m_client ? m_client() : NativeCloudAPIClient({}),
                                                       m_credentials);
    const bool created = !m_window;
    if (created) {
        m_window = new QWidget(nullptr,
                               Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
        m_window->setObjectName(QStringLiteral("sendDiagnosticsWindow"));
        // Closing must only hide the window, because the next show() reuses it and its position.
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Ties the window to its content's size hint: the user cannot resize it, and it follows
        // the height of the screen shown.
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }
    m_window->setWindowTitle(tr("Send Diagnostics"));
    // The old view is bound to the previous model; deleting it also takes it out of the layout, so
    // two views never stack.
    delete m_view.data();
    const QPointer<QWidget> window = m_window;
    m_view = new NativeDiagnosticsView(
        *m_model,
        [window] {
            if (window)
                window->close();
        },
        m_window);
    m_window->layout()->addWidget(m_view);
    // A child added to a window already on screen stays hidden until shown.
    m_view->show();
    m_window->adjustSize();
    // Centred only when first created, and after adjustSize(), since the offset needs the final
    // size. Later calls leave the window where the user moved it.
    if (created) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            m_window->move(screen->availableGeometry().center() - m_window->rect().center());
    }
    WindowPlacement::bringForward(*m_window);
}
