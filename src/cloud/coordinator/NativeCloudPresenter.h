#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ScreenplayDocument;

// An alert the coordinator asks the writer: a message, the informative text below it, a symbol (a
// lucide icon name, drawn in the accent colour) and its buttons, the first confirming.
struct NativeCloudAlert {
    QString message;
    QString informativeText;
    QString symbol;
    QStringList buttons;

    friend bool operator==(const NativeCloudAlert&, const NativeCloudAlert&) = default;
};

// The save panel of a script moving to this computer.
struct NativeCloudSavePanel {
    // The name field, e.g. "Pilot.qwg".
    QString fileName;
    // The folder it starts in; empty leaves the panel's own.
    QString directory;
    QString message;
    // The default button's title.
    QString prompt;

    friend bool operator==(const NativeCloudSavePanel&, const NativeCloudSavePanel&) = default;
};

// What the coordinator needs of the windows. The application answers it; without one (no user
// interface) documents are still made but never shown, and nothing is asked. Main thread only.
class NativeCloudPresenter {
public:
    virtual ~NativeCloudPresenter() = default;

    // Shows `alert` as a sheet on the document's window (modal without one, or without a document);
    // `answered` runs later with whether the first button was chosen.
    virtual void present(const NativeCloudAlert& alert, ScreenplayDocument* document,
                         std::function<void(bool confirmed)> answered) = 0;
    // Runs the save panel (a sheet on the document's window when it has one); `chosen` runs later with
    // the chosen path, or none when cancelled.
    virtual void chooseSaveLocation(const NativeCloudSavePanel& panel, ScreenplayDocument* document,
                                    std::function<void(std::optional<QString> path)> chosen) = 0;
    // Tells the writer that something failed: on the document's window when given, else by the
    // application.
    virtual void presentError(ScreenplayDocument* document, const QString& message) = 0;

    // Makes the document's windows without showing them; the library window steps aside for it.
    virtual void prepareWindows(ScreenplayDocument& document) = 0;
    // Shows the document's windows, makes its first window key and front, raises the application.
    virtual void bringForward(ScreenplayDocument& document) = 0;
    // The document of the key window while the application is active; none otherwise.
    virtual ScreenplayDocument* frontmostDocument() const = 0;
};
