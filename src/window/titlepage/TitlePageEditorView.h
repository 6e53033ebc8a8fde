#pragma once

#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>

class NativeZoomSlider;
class QLabel;
class QToolButton;
class ScreenplayDocument;
class SpellChecker;
class TitlePageEditorModel;
class TitlePagePageView;
class TitlePageRulerView;

// The whole content of a script's title-page window: the styling toolbar, the notice banner, the ruler,
// the page on its canvas and the zoom controls. It reads everything from its model, which reads the
// document, and is brought up to date after every change either publishes.
class TitlePageEditorView : public QWidget {
    Q_OBJECT

public:
    // Its fields check their spelling with `checker`; none checks nothing.
    explicit TitlePageEditorView(ScreenplayDocument& document, std::shared_ptr<SpellChecker> checker = nullptr,
                                 QWidget* parent = nullptr);
    ~TitlePageEditorView() override;

    TitlePageEditorModel& model() const { return *m_model; }
    TitlePagePageView& page() const { return *m_page; }
    TitlePageRulerView& ruler() const { return *m_ruler; }
    // The toolbar's buttons by their help text ("Bold", "Align left", "Remove Image", …).
    QToolButton* button(const QString& help) const { return m_buttons.value(help); }
    QLabel* zoomLabel() const { return m_zoomLabel; }
    QWidget* noticeBanner() const { return m_banner; }
    QLabel* noticeLabel() const { return m_noticeLabel; }

    // Runs the open panel; the chosen file is inserted when the panel closes with it.
    void chooseImage();

private:
    QWidget* makeToolbar();
    QWidget* makeBanner();
    QWidget* makeStatusBar();
    QToolButton* formatButton(const QString& help, const QString& symbol, std::function<void()> action);
    void refresh();

    std::unique_ptr<TitlePageEditorModel> m_model;
    std::shared_ptr<SpellChecker> m_checker;
    QHash<QString, QToolButton*> m_buttons;
    TitlePagePageView* m_page = nullptr;
    TitlePageRulerView* m_ruler = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_noticeLabel = nullptr;
    QLabel* m_zoomLabel = nullptr;
    NativeZoomSlider* m_slider = nullptr;
};
