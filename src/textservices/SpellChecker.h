#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

class Hunspell;
class QLocale;

// A misspelt word in a text, in UTF-16 code units.
struct MisspelledWord {
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const MisspelledWord&, const MisspelledWord&) = default;
};

// Continuous spell checking for text views, through Hunspell and the system's dictionaries. Words the
// writer learns are kept in a private word list and count as correct from then on; words the writer
// ignores count as correct for as long as the checker lives. A checker without a dictionary finds no
// mistakes. Main thread only.
class SpellChecker {
public:
    // The dictionary for `language` ("en_US"), looked up in `dictionaryFolders`; learned words are read
    // from and written to `learnedWordsPath` (none when empty).
    SpellChecker(const QString& language, const QStringList& dictionaryFolders, const QString& learnedWordsPath);
    // A checker with no dictionary: it flags nothing.
    SpellChecker();
    ~SpellChecker();

    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    // A checker of the writer's: the dictionary `language(QLocale::system(), …)` picks among the system's,
    // with the learned words in the application's data folder.
    static std::shared_ptr<SpellChecker> forWriter();
    // The dictionary for text in `locale` among those in `folders` ("de_AT"): the locale's own, else another
    // of its language, else American English, else another English one. The C and POSIX locales (no
    // language set) are taken as English. Empty when none of these is installed.
    static QString language(const QLocale& locale, const QStringList& folders);
    // The folders the system keeps its dictionaries in.
    static QStringList systemDictionaryFolders();

    bool isAvailable() const { return bool(m_hunspell); }
    // A dictionary was asked for and none could be used: spelling is off for want of one (not a checker
    // made with none on purpose).
    bool lacksDictionary() const { return !m_hunspell && m_asked; }
    QString language() const { return m_language; }

    bool isCorrect(QStringView word) const;
    // The words of `text` (letters, with inner apostrophes) that the dictionary does not know.
    QList<MisspelledWord> misspelledWords(QStringView text) const;
    QStringList suggestions(QStringView word) const;

    // Adds the word to the learned words, written to disk at once.
    void learn(const QString& word);
    // The word counts as correct from now on, for this checker only.
    void ignore(const QString& word);
    // Grows with each learn and ignore, so views know to check their text again.
    quint64 generation() const { return m_generation; }

private:
    void saveLearnedWords() const;

    std::unique_ptr<Hunspell> m_hunspell;
    QString m_language;
    QString m_learnedWordsPath;
    QStringList m_learned;
    QSet<QString> m_ignored;
    quint64 m_generation = 0;
    bool m_asked = false;
};
