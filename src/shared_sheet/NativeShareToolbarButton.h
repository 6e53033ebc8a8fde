#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class NativeShareSheetController;
class NativeShareSheetRequests;
class NativeToolbarActionLabel;
class ScreenplayDocument;
class ShareSheetView;

// What the Share button uses of the cloud sync coordinator.
struct NativeShareButtonCoordination {
    // Whether collaboration is enabled for the account.
    std::function<bool()> enabled;
    // Starts a first share of the document; never awaited.
    std::function<void(ScreenplayDocument&)> share;
    // Calls `changed` in `context` whenever `enabled` may have changed.
    std::function<void(QObject* context, std::function<void()> changed)> watch;
    // The controller of a new share sheet for the document (none without a shared window).
    std::function<std::shared_ptr<NativeShareSheetController>(ScreenplayDocument&)> sheetFor;
    // The book of share sheets asked for elsewhere (a newly shared script's); none: only presses open one.
    QPointer<NativeShareSheetRequests> requests;
};

// The toolbar's Share button: hidden while collaboration is off; for a shared script it opens and closes
// the share sheet under it, for any other script it starts a first share. It also opens the sheet when
// the script's sheet was asked for elsewhere (the request book), once.
class NativeShareToolbarButton final : public QWidget {
    Q_OBJECT

public:
    enum class Plan {
        hidden,
        manage,
        share
    };

    NativeShareToolbarButton(ScreenplayDocument& document, NativeShareButtonCoordination coordination,
                             QWidget* parent = nullptr);
    ~NativeShareToolbarButton() override;

    Plan plan() const;
    void press();
    // Takes a waiting request for this script's sheet; opens the sheet when there was one.
    void takeRequest();

    NativeToolbarActionLabel* button() const { return m_button; }
    // The open sheet and its controller; none while closed.
    const std::shared_ptr<NativeShareSheetController>& sheet() const { return m_sheet; }
    QWidget* popover() const { return m_popover; }
    ShareSheetView* sheetView() const { return m_view; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void setSheet(std::shared_ptr<NativeShareSheetController> sheet);

    QPointer<ScreenplayDocument> m_document;
    NativeShareButtonCoordination m_coordination;
    NativeToolbarActionLabel* m_button;
    std::shared_ptr<NativeShareSheetController> m_sheet;
    QWidget* m_popover = nullptr;
    ShareSheetView* m_view = nullptr;
    bool m_shared = false;
};
