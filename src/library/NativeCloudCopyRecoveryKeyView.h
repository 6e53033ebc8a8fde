#pragma once

#include "library/NativeCloudCopiesModel.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The sheet that asks for the account's recovery key when this computer holds no key for a copy's
// account. "Open" tries the typed text as it stands; a refused key leaves the sheet up with the reason in
// red; "Cancel", Escape or closing dismisses it. The field starts empty each time the sheet opens.
class NativeCloudCopyRecoveryKeyView : public QDialog {
    Q_OBJECT

public:
    NativeCloudCopyRecoveryKeyView(NativeCloudCopiesModel& model, NativeCloudCopiesModel::Entry entry,
                                   QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* errorLabel() const { return m_error; }

    void reject() override;

private:
    void showError();

    NativeCloudCopiesModel& m_model;
    const NativeCloudCopiesModel::Entry m_entry;
    QLineEdit* m_field = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_open = nullptr;
};
