#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

// One author as the authorship views show them.
struct NativeAuthorView {
    std::optional<QString> userId; // none for an unknown author and for the entry of former members
    QString name;
    QColor color;
    bool former = false; // no longer a member of the script
    bool you = false;    // the signed-in writer

    // "former" for former members; else the user id, or the empty text.
    QString id() const { return former ? QStringLiteral("former") : userId.value_or(QString()); }

    friend bool operator==(const NativeAuthorView&, const NativeAuthorView&) = default;
};

// An author's amount of a scene's text, in UTF-16 code units.
struct NativeAuthorShareView {
    NativeAuthorView author;
    qint64 units = 0;

    QString id() const { return author.id(); }
    friend bool operator==(const NativeAuthorShareView&, const NativeAuthorShareView&) = default;
};

// A scene others changed since the writer last opened the script.
struct NativeChangedScene {
    std::optional<qint64> sceneElementId; // none above the first scene heading
    std::optional<QString> heading;
    QList<NativeAuthorView> authors;
    qint64 firstElementId = 0; // where the editor goes for this scene

    QString id() const { return sceneElementId ? QString::number(*sceneElementId) : QStringLiteral("start"); }
    friend bool operator==(const NativeChangedScene&, const NativeChangedScene&) = default;
};
