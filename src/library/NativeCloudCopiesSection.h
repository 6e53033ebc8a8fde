#pragma once

#include "library/NativeCloudCopiesModel.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class NativeCloudCopyRecoveryKeyView;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The library window's list of local encrypted copies: a heading and the six newest copies, each with an
// "Open the Copy on This Computer" button; nothing at all while there are none. Shows the recovery-key
// sheet while the model asks for one. While it is shown, the rows' saved times move on every second.
class NativeCloudCopiesSection : public QWidget {
    Q_OBJECT

public:
    using Now = std::function<QDateTime()>;

    // `now` dates the rows' saved times; the current time when empty.
    explicit NativeCloudCopiesSection(NativeCloudCopiesModel& model, Now now = {}, QWidget* parent = nullptr);

    NativeCloudCopiesModel& model() const { return m_model; }
    // The rows' buttons, in list order.
    QList<QPushButton*> openButtons() const;
    // The sheet while it is up.
    NativeCloudCopyRecoveryKeyView* recoveryKeySheet() const;

    // "Saved on this computer " and the time relative to `now`, with named days and full unit words.
    static QString savedText(const QDateTime& savedAt, const QDateTime& now);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct SavedLine {
        QPointer<QLabel> label;
        QDateTime savedAt;
    };

    void rebuild();
    void updateSavedTimes();
    void updateSheet();
    QWidget* makeRow(const NativeCloudCopiesModel::Entry& entry, QWidget* parent);

    NativeCloudCopiesModel& m_model;
    Now m_now;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QPointer<NativeCloudCopyRecoveryKeyView> m_sheet;
    QList<SavedLine> m_savedLines;
    QTimer m_tick;
};
