#pragma once

#include <QString>
#include <Qt>

#include <functional>
#include <optional>

class QWidget;

// Views of the encryption screens that the cloud half of the library window places, made by the
// application (those screens build on this area, so it cannot name them). An empty maker leaves its
// place empty.
struct CloudLibraryParts {
    // The support-code line for `code`: nothing unless the code is a valid support code.
    std::function<QWidget*(const std::optional<QString>& code, Qt::Alignment alignment, QWidget* parent)>
        supportCodeLine;
    // "Not encrypted yet" at the end of a cloud row's detail line.
    std::function<QWidget*(QWidget* parent)> notEncryptedYetLabel;

    QWidget* makeSupportCodeLine(const std::optional<QString>& code, Qt::Alignment alignment, QWidget* parent) const
    {
        return supportCodeLine && code ? supportCodeLine(code, alignment, parent) : nullptr;
    }
};
