#pragma once

#include "recovery/ScreenplayPageDrawing.h"

#include <QMainWindow>

#include <memory>

class EarlierVersionsModel;
class EarlierVersionsView;
class RecoveryDocument;
class RecoveryDocumentOpening;
class ScreenplayDocument;
class ScreenplayVersionStore;

// The Earlier Versions window of one script document: titled "Earlier Versions — " and the document's name,
// 980 × 680 to start, at least 760 × 480, kept when closed; Escape closes it. It owns its model; the
// document keeps the window, shows it again with `showAgain()` and closes it when a version has been
// restored. A script open as a shared script gets none (the document decides). A main window, so screen
// readers hear it as a window (a plain top-level widget is a pane to them).
class EarlierVersionsWindow : public QMainWindow {
    Q_OBJECT

public:
    EarlierVersionsWindow(const std::shared_ptr<RecoveryDocument>& document,
                          std::shared_ptr<ScreenplayVersionStore> store,
                          std::shared_ptr<RecoveryDocumentOpening> opening, ScreenplayPageDrawingMaker makeDrawing = {},
                          QWidget* parent = nullptr);
    ~EarlierVersionsWindow() override;

    // Shows the Earlier Versions window of `document`: the one it holds, reloaded and brought to the front,
    // or a new one that the document keeps. None for a script open as a shared script.
    static EarlierVersionsWindow* showFor(ScreenplayDocument* document, std::shared_ptr<ScreenplayVersionStore> store,
                                          std::shared_ptr<RecoveryDocumentOpening> opening,
                                          ScreenplayPageDrawingMaker makeDrawing = {});

    // Shows the Earlier Versions window of a script file that did not open, listing the versions kept under
    // `documentID`: they open as copies, nothing is put back into the file. The window goes when closed.
    static EarlierVersionsWindow* showForFile(const QString& path, const QString& documentID,
                                              std::shared_ptr<ScreenplayVersionStore> store,
                                              std::shared_ptr<RecoveryDocumentOpening> opening,
                                              ScreenplayPageDrawingMaker makeDrawing = {});

    // "Earlier Versions — " and the display name, or the script's title when there is none.
    static QString title(const QString& displayName, const QString& scriptTitle);

    EarlierVersionsModel* model() const { return m_model; }
    EarlierVersionsView* view() const { return m_view; }

    // Reloads the list and brings the window to the front as the key window.
    void showAgain();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    EarlierVersionsModel* m_model = nullptr;
    EarlierVersionsView* m_view = nullptr;
};
