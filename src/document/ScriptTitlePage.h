#pragma once

#include "document/ScriptStorage.h"
#include "platform/JSONValue.h"

#include <QString>

#include <optional>

class ScriptPartHost;
struct NativeTitlePageImageLayout;
struct NativeTitlePageStyle;

// The title page of one open script, the operations its editor changes it by: its text fields, image,
// image frame and field styles. Each replaces the whole title page as one undoable change (none for a
// shared script, whose undo is its bindings') when it changes anything, and undo puts the title page back
// alone: the script keeps the title it has then. A data URL longer than `imageSharedLimit` units is refused
// for a shared script with the title page's notice.
//
// Part of its document (ScreenplayDocument::titlePage()); main thread.
class ScriptTitlePage {
public:
    static constexpr qsizetype imageSharedLimit = ScriptStorage::sharedTitlePageImageLimit;

    explicit ScriptTitlePage(ScriptPartHost& host)
        : m_host(host)
    {}
    ScriptTitlePage(const ScriptTitlePage&) = delete;
    ScriptTitlePage& operator=(const ScriptTitlePage&) = delete;

    void updateField(const QString& field, const QString& value);
    void updateImage(const std::optional<QString>& dataURL, const std::optional<QString>& name);
    void updateImageLayout(const NativeTitlePageImageLayout& layout);
    void updateStyle(const QString& field, const NativeTitlePageStyle& style);

private:
    void replace(const JSONValue& titlePage, const QString& title);

    ScriptPartHost& m_host;
};
