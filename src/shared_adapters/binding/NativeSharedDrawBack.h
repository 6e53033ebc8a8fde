#pragma once

#include "model/ScreenplayElement.h"
#include "platform/JSONValue.h"
#include "shared/model/NativeDocumentFields.h"

#include <QList>
#include <QString>

// Drawing back a send the engine refused for its size while keeping what the writer did since: the
// engine's state (shown) with the writer's change from the refused edit's lines (sent) to their lines
// now laid over it. What only the refused edit held goes; later typing stays where it was made, and a
// later edit of text the refused edit brought in keeps its own characters. Pure functions.
namespace NativeSharedDrawBack {

// The engine's text with the change from `sent` to `now` moved onto it.
QString text(const QString& sent, const QString& shown, const QString& now);
// Lines by id: lines changed since the send are merged field by field, lines deleted since stay
// deleted, lines added since go in after the line they follow now; lines the refused edit alone added
// go with it.
QList<ScreenplayElement> lines(const QList<ScreenplayElement>& sent, const QList<ScreenplayElement>& shown,
                               const QList<ScreenplayElement>& now);
// Maps key by key, texts as above, other values whole.
JSONValue value(const JSONValue& sent, const JSONValue& shown, const JSONValue& now);
// The title, the title page key by key, settings and Script Assist whole, notes by id.
NativeDocumentFields fields(const NativeDocumentFields& sent, const NativeDocumentFields& shown,
                            const NativeDocumentFields& now);

} // namespace NativeSharedDrawBack
