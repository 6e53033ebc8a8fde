#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class NativeAttributionModel;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QVBoxLayout;
class ScreenplayDocument;
class ScreenplayWindowCommands;
struct NativeAuthorView;

// The side panel of a shared script: who wrote the line and scene at the caret, what others changed
// since the writer last opened the script (each scene a button that goes there), and the switch of the
// editor's author colours. It shows the window's attribution model and keeps nothing of its own; it
// asks the model to refresh when the caret's element, the text of its scene, the number of elements
// or the appearance changes. Main thread.
class NativeChangesPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 320;

    // A scene's button posts the go-to command for the script to `commands` (none: nowhere).
    NativeChangesPanel(NativeAttributionModel& model, ScreenplayDocument& document, ScreenplayWindowCommands* commands,
                       QWidget* parent = nullptr);

    void setSelectedElementID(std::optional<qint64> id);
    std::optional<qint64> selectedElementID() const { return m_selected; }

    // "Written by Ann, Ben and you." and the like.
    static QString sentence(const QString& lead, const QList<NativeAuthorView>& authors);
    // Units of the total as a whole percentage, halves away from zero.
    static int percent(qint64 units, qint64 total);

    // Parts, for tests and pictures.
    QAbstractButton* closeButton() const { return m_close; }
    QCheckBox* colorsSwitch() const { return m_colors; }
    QString lineText() const;
    // What the scene and changes blocks show, as text (the progress indicator as "…").
    QStringList sceneTexts() const;
    QStringList changesTexts() const;
    QList<QAbstractButton*> changeRows() const;
    int refreshes() const { return m_refreshes; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct RefreshKey {
        std::optional<qint64> selected;
        QStringList scene;
        qsizetype count = 0;
        bool dark = false;
        friend bool operator==(const RefreshKey&, const RefreshKey&) = default;
    };

    RefreshKey key() const;
    void refreshIfNeeded();
    void showLine();
    void showScene();
    void showChanges();
    static void clear(QVBoxLayout* layout);

    NativeAttributionModel& m_model;
    QPointer<ScreenplayDocument> m_document;
    // The centre of the script windows it was made among: a changed scene's row takes its window there.
    QPointer<ScreenplayWindowCommands> m_commands;
    std::optional<qint64> m_selected;
    std::optional<RefreshKey> m_lastKey;
    int m_refreshes = 0;
    QAbstractButton* m_close = nullptr;
    QCheckBox* m_colors = nullptr;
    QLabel* m_line = nullptr;
    QVBoxLayout* m_scene = nullptr;
    QVBoxLayout* m_changes = nullptr;
};
