#pragma once

#include "service/NativeCloudAPIClient.h"
#include "settings/diagnostics/NativeDiagnostics.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class NativeCloudCredentialStoring;
class NativeDiagnosticsModel;
class NativeDiagnosticsView;

// Opens the "Send Diagnostics" window: each show() builds a fresh report, model and view in the one
// window, which closing only hides. The Help menu's command and the Privacy tab's button both call it.
class NativeDiagnosticsPresenter final : public QObject {
    Q_OBJECT

public:
    using ReportMaker = std::function<NativeDiagnostics::Report()>;
    using ClientMaker = std::function<NativeCloudAPIClient()>;

    NativeDiagnosticsPresenter(ReportMaker report, ClientMaker client,
                               std::shared_ptr<NativeCloudCredentialStoring> credentials, QObject* parent = nullptr);
    ~NativeDiagnosticsPresenter() override;

    void configure(ReportMaker report, ClientMaker client, std::shared_ptr<NativeCloudCredentialStoring> credentials);

    void show();

    QWidget* window() const { return m_window; }
    NativeDiagnosticsView* view() const;
    NativeDiagnosticsModel* model() const { return m_model.get(); }

private:
    ReportMaker m_report;
    ClientMaker m_client;
    std::shared_ptr<NativeCloudCredentialStoring> m_credentials;
    QPointer<QWidget> m_window;
    QPointer<NativeDiagnosticsView> m_view;
    std::shared_ptr<NativeDiagnosticsModel> m_model;
};
