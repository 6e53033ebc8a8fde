#pragma once

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>

// The underlined letters of a menu, so that Alt and the letter opens a menu of the bar and the letter
// alone chooses an item of an open menu. Each title keeps its text; the letter is marked in it ("&File").
// Within one menu no two items share a letter: an item takes the letter it prefers when it is free, then
// the first free initial of its words, then its first free letter or digit; an item that finds none has
// no mark.
class MenuMnemonics {
public:
    // Letters for the titles of one menu, in menu order, by key. `preferred` names a letter for a key where
    // the desktop's habit picks another than the greedy choice (Cu&t beside &Copy).
    static QHash<QString, QChar> assign(const QList<std::pair<QString, QString>>& keysAndTitles,
                                        const QHash<QString, QChar>& preferred = {});

    // `title` with `letter` marked where it starts a word, else at its first occurrence (either case), and
    // any ampersand of its own doubled so that it shows as written; a title without the letter is only
    // escaped.
    static QString marked(const QString& title, QChar letter);

    // The text a title shows: the mark taken out, doubled ampersands made single again.
    static QString plain(const QString& marked);
};
