#pragma once

#include "model/ScreenplayElementList.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class ContinuousSpellChecking;
class QMenu;
class QPoint;
class QTextBlock;
class QTimer;
class ScreenplayTextView;
class SpellChecker;

// Continuous spell checking in the screenplay text view, with the screenplay's exceptions: the
// INT./EXT. part of a scene heading is not checked, nor a cue's extensions ("V.O.", "CONT'D"), nor a
// cue's name when another cue of the script already carries that name or the script's Script Assist list
// holds it, nor the cue Script Assist is completing as the writer types. A new name is checked, so a
// misspelt cue stands out until the name is used again; the cues are checked again whenever the script's
// set of names changes. Outside cues, a word of any cue's name is no misspelling ("Kira" once KIRA speaks);
// the paragraphs holding a name word that came or went are checked again once typing pauses, as a cue
// being typed changes its name at every letter. Suggestions replace a word as typing would.
class ScreenplayTextViewSpelling : public QObject {
    Q_OBJECT

public:
    ScreenplayTextViewSpelling(ScreenplayTextView& view, std::shared_ptr<SpellChecker> checker);
    ~ScreenplayTextViewSpelling() override;

    ContinuousSpellChecking& services() const { return *m_services; }
    // Puts the spelling entries at the top of a context menu over `contentPosition` (text coordinates).
    bool addSuggestions(QMenu& menu, const QPoint& contentPosition);

    // Checks the caret's cue again: whether Script Assist is completing it has changed.
    void recheckCaretCue();

    // Whether a misspelt word at `position` (`length` units) of a paragraph is shown as one.
    bool flags(const QTextBlock& block, int position, int length);

    // The end of a scene heading's INT./EXT. part in `text`, or 0 when it has none.
    static int scenePrefixLength(const QString& text);
    // A cue's name: its text before an extension, trimmed, in capitals.
    static QString cueName(const QString& text);

private:
    void refreshNames();
    void countNames(const ScreenplayElementList& elements);
    // Follows the counts through the elements that changed since the list last counted; false when it
    // cannot (a cue id held twice), and the counts must be made afresh.
    bool followNames(const ScreenplayElementList& elements);
    static QString nameOf(const ScreenplayElement& element);
    void scheduleNameRefresh();
    // The words of the cues' names, in capitals; when they change, the wait for typing to pause restarts.
    void followNameWords();
    void recheckNameWords();
    bool isNameWord(const QString& word) const;

    ScreenplayTextView& m_view;
    ContinuousSpellChecking* m_services = nullptr;
    // Cues by name, and each cue's name by element id, for the list the view last took in.
    bool m_namesCounted = false;
    ScreenplayElementList m_named; // the list the counts are of
    QHash<QString, int> m_cueCounts;
    QHash<QString, int> m_countsChecked; // the counts the cues were last checked against
    QHash<qint64, QString> m_cueNames;
    bool m_cueIDsUnique = false; // whether no two cues of m_named share an id
    bool m_refreshQueued = false;
    QSet<QString> m_nameWords;
    QSet<QString> m_nameWordsChecked; // the name words the other paragraphs were last checked against
    QTimer* m_nameWordsPause = nullptr;
};
