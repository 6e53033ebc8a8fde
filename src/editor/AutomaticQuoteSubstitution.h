#pragma once

#include <QObject>
#include <QString>

class QTextEdit;

// Automatic quote substitution for a text edit: a typed straight quote is inserted as the curly quote
// that QuoteSubstitution chooses for the text before the caret. Pasted text is left as it is.
class AutomaticQuoteSubstitution : public QObject {
    Q_OBJECT

public:
    explicit AutomaticQuoteSubstitution(QTextEdit* edit);

    // What typing `typed` inserts in the edit: a straight quote becomes the curly one the text before the
    // selection calls for; anything else stays as it is. For views that type text through their own road.
    static QString substituted(const QTextEdit& edit, const QString& typed);

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTextEdit* m_edit;
    bool m_enabled = true;
};
