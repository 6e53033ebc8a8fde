#pragma once

#include "analysis/NativeAnalysisAPI.h"
#include "model/ScreenplayElement.h"
#include "service/encryption/NativeEncryptionController.h"
#include "window/ScreenplayWindowCommands.h"

#include <QAbstractAnimation>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <memory>

class NativeAnalysisModel;
class NativeAnalysisWait;
class NativeSharedClock;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// What the panel reads of the window and the application, and the actions it hands back to them.
struct NativeAnalysisPanelEnvironment {
    QObject* document = nullptr; // the object of the go-to command
    // Where the go-to command goes: the script windows' centre; none goes nowhere.
    QPointer<ScreenplayWindowCommands> commands;
    std::function<QList<ScreenplayElement>()> elements;
    std::function<bool()> isSignedIn;
    std::function<bool()> insightsEnabled;
    std::function<NativeEncryptionController::Status::Kind()> encryptionStatus;
    std::function<void()> presentSetup;
    std::function<void()> presentUnlock;
    std::function<void()> openLibrary;
    // Runs the local audit under the main-thread watchdog's "analysis" operation; empty: just runs it.
    std::function<void(const std::function<void()>&)> watch;
    std::shared_ptr<NativeSharedClock> clock; // the notice toast's 3 s
};

// The Analysis pane of a script window: a summary line, "Notes on the draft" (the deeper read in its
// phase: invitation, reading, failure, private notes or results) and "Structure" (the local checks, rerun
// on every edit). A view over the model: it redraws from the model's published state and every action is
// one call on it. Triggers the window forwards: elementsChanged(), insightsChanged(), signedInChanged(),
// encryptionStatusChanged() and documentIDChanged().
class NativeAnalysisPanel : public QWidget {
    Q_OBJECT

public:
    NativeAnalysisPanel(NativeAnalysisModel& model, NativeAnalysisPanelEnvironment environment,
                        QWidget* parent = nullptr);
    ~NativeAnalysisPanel() override;

    void elementsChanged();
    void insightsChanged();
    void signedInChanged();
    void encryptionStatusChanged();
    void documentIDChanged();

    bool showsHandled() const { return m_showsHandled; }
    bool showsAll() const { return m_showsAll; }
    QLabel* toast() const { return m_toast; }
    // The fade of the deeper read's content into a new phase while it runs, else null.
    const QAbstractAnimation* phaseMotion() const { return m_phaseMotion.data(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshStructural();
    void rebuild();
    void updateToast();
    void go(const QList<qint64>& elementIDs);
    void startRead();
    void unlock();

    QWidget* deeperRead(QWidget* parent);
    QWidget* invitation(QWidget* parent);
    QWidget* readButton(const QString& title, QWidget* parent);
    QWidget* startButton(const QString& title, QWidget* parent);
    QWidget* unlockButton(QWidget* parent);
    QWidget* skeletonRows(QWidget* parent);
    QWidget* reading(QWidget* parent);
    QWidget* failureRow(const QString& message, QWidget* parent);
    QWidget* privateNotes(NativeAnalysisAPI::RunStatus status, QWidget* parent);
    QWidget* results(QWidget* parent);
    QWidget* structure(QWidget* parent);
    QWidget* noteRow(const NativeAnalysisAPI::ModelFinding& finding, bool isNew, QWidget* parent);

    NativeAnalysisModel& m_model;
    NativeAnalysisPanelEnvironment m_environment;
    QScrollArea* m_scroll;
    QLabel* m_toast;
    QPointer<NativeAnalysisWait> m_toastWait;
    bool m_signedIn = false;
    bool m_showsHandled = false;
    bool m_showsAll = false;
    QSet<QString> m_expanded;
    QList<ScreenplayElement> m_audited;
    std::optional<std::pair<int, QString>> m_shownPhase; // kind and failure message

    QPointer<QAbstractAnimation> m_phaseMotion;
};
