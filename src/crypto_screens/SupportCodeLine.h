#pragma once

#include <QLabel>

#include <optional>

// One selectable caption line "Support code " and the code in fixed-pitch characters, read out as the
// code's characters one by one. Nothing at all (hidden) without a well-formed support code.
class SupportCodeLine : public QLabel {
    Q_OBJECT

public:
    explicit SupportCodeLine(QWidget* parent = nullptr);

    void setCode(const std::optional<QString>& code, Qt::Alignment alignment = Qt::AlignHCenter);
    // The code shown, when one is.
    const std::optional<QString>& code() const { return m_code; }

private:
    std::optional<QString> m_code;
};
