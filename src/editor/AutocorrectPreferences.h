#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

class Defaults;

// One replacement pair of the autocorrect list.
struct AutocorrectReplacement {
    QUuid id;
    QString replace; // matched in any case
    QString with;

    friend bool operator==(const AutocorrectReplacement&, const AutocorrectReplacement&) = default;
};

// The writer's autocorrect list, its switch and the two printing options, shared by the settings window
// and every text view (through its editor session; the application's assembly owns them). Stored as one compact JSON record in the defaults, rewritten whole on every change;
// read once, when made. Main thread only.
class AutocorrectPreferences : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool replaceTextAsYouType READ replaceTextAsYouType WRITE setReplaceTextAsYouType NOTIFY
                   replaceTextAsYouTypeChanged)
    Q_PROPERTY(bool formatAssistantBeforePrinting READ formatAssistantBeforePrinting WRITE
                   setFormatAssistantBeforePrinting NOTIFY formatAssistantBeforePrintingChanged)
    Q_PROPERTY(bool alwaysAskBeforePrinting READ alwaysAskBeforePrinting WRITE setAlwaysAskBeforePrinting NOTIFY
                   alwaysAskBeforePrintingChanged)

public:
    static constexpr auto storageKey = "quirewell-native-autocorrect-v1";

    explicit AutocorrectPreferences(Defaults& defaults, QObject* parent = nullptr);

    // The 29 built-in pairs; their ids are made once per process.
    static const QList<AutocorrectReplacement>& defaultReplacements();
    // Stored pairs, then built-in ones, keeping the first pair of each word (in any case).
    static QList<AutocorrectReplacement> mergedWithDefaults(const QList<AutocorrectReplacement>& stored);

    bool replaceTextAsYouType() const { return m_replaceTextAsYouType; }
    void setReplaceTextAsYouType(bool value);
    const QList<AutocorrectReplacement>& replacements() const { return m_replacements; }
    void setReplacements(const QList<AutocorrectReplacement>& replacements);
    bool formatAssistantBeforePrinting() const { return m_formatAssistantBeforePrinting; }
    void setFormatAssistantBeforePrinting(bool value);
    bool alwaysAskBeforePrinting() const { return m_alwaysAskBeforePrinting; }
    void setAlwaysAskBeforePrinting(bool value);

    // Appends an empty pair with a new id and returns the id.
    QUuid addReplacement();
    // Removes every pair with this id.
    void removeReplacement(const QUuid& id);

Q_SIGNALS:
    void replaceTextAsYouTypeChanged(bool value);
    void replacementsChanged();
    void formatAssistantBeforePrintingChanged(bool value);
    void alwaysAskBeforePrintingChanged(bool value);

private:
    void load();
    void save();

    Defaults& m_defaults;
    bool m_replaceTextAsYouType = true;
    QList<AutocorrectReplacement> m_replacements;
    bool m_formatAssistantBeforePrinting = true;
    bool m_alwaysAskBeforePrinting = true;
    bool m_isLoading = false;
};
