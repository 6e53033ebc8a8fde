#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class NativeImportBanner;
class QVBoxLayout;
class ScreenplayDocumentView;

// The column between a script window's toolbar and its status bar: the notices that concern the script
// (shared-script status, import, shared Listen and Analysis, storage), the scene outline strip when it
// is on, and the page area: the ruler (when on) above the editor, or the beat board. It owns no data:
// it follows the window's view, its editor session and the document, and its only writes are the
// notices' dismiss actions.
class ScreenplayWindowContent : public QWidget {
    Q_OBJECT

public:
    ScreenplayWindowContent(ScreenplayDocumentView& view, QWidget* editor, QWidget* parent = nullptr);
    ~ScreenplayWindowContent() override;

    using Maker = std::function<QWidget*(QWidget* parent)>;
    // How the scene outline strip and the ruler are made. Each is made anew whenever its switch turns on
    // (starting with its own view state fresh) and goes when it turns off.
    void setSceneStripMaker(Maker maker);
    void setRulerMaker(Maker maker);
    QWidget* sceneStrip() const { return m_strip; }
    QWidget* ruler() const { return m_ruler; }

    QList<NativeImportBanner*> banners() const;
    QWidget* editor() const { return m_editor; }
    QWidget* beatBoard() const { return m_beatBoard; }
    QWidget* rulerArea() const { return m_rulerArea; }
    QWidget* sceneStripArea() const { return m_stripArea; }

    // Brings the column in line with its sources.
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Notices {
        std::optional<QString> import;
        std::optional<QString> sharedTools;
        std::optional<QString> storage;
        bool shared = false;
        const void* cloudSync = nullptr; // a cloud script's sync object, whose conflict banner shows

        friend bool operator==(const Notices&, const Notices&) = default;
    };

    Notices currentNotices() const;
    void rebuildBanners(const Notices& notices);
    void refreshPageArea();
    void placeStatusBlock();

    ScreenplayDocumentView& m_view;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_bannerBox = nullptr;
    QVBoxLayout* m_banners = nullptr;
    std::optional<Notices> m_shownNotices;
    QWidget* m_stripArea = nullptr;
    QVBoxLayout* m_stripLayout = nullptr;
    QPointer<QWidget> m_strip;
    Maker m_stripMaker;
    Maker m_rulerMaker;
    QWidget* m_rulerArea = nullptr;
    QVBoxLayout* m_rulerLayout = nullptr;
    QPointer<QWidget> m_ruler;
    QWidget* m_editorNotice = nullptr;
    // The shared script's status card, over the column while its status blocks editing.
    QWidget* m_statusBlock = nullptr;
    QWidget* m_boardNotice = nullptr;
    // The first share's progress, over everything while a share runs or its message shows.
    QWidget* m_shareProgress = nullptr;
    QWidget* m_editor = nullptr;
    QPointer<QWidget> m_beatBoard;
    bool m_sharedNoticesShown = false;
    bool m_tearingDown = false;
};
