#pragma once

#include <QByteArray>
#include <QStringView>

#include <memory>

struct UCollator;

// Orders texts for people, through an ICU collator with numeric ordering on: runs of digits
// compare by their value, so "Scene 2" sorts before "Scene 10". Case-insensitive by default, for
// sorting titles and names as a file browser does; a case-insensitive collator still tells
// accented letters apart.
//
// compare() is const and may be called from several threads at once on one collator; copies share
// the ICU collator.
class Collator {
public:
    // The locale is an ICU locale id; empty means the application's QLocale (the user's locale
    // unless the application set another), with the C locale taken as ICU's root locale.
    explicit Collator(Qt::CaseSensitivity caseSensitivity = Qt::CaseInsensitive, const QByteArray& locale = {});

    // Negative, zero or positive as a orders before, the same as or after b.
    int compare(QStringView a, QStringView b) const;
    bool lessThan(QStringView a, QStringView b) const { return compare(a, b) < 0; }
    // As a sort predicate: std::stable_sort(titles.begin(), titles.end(), collator).
    bool operator()(QStringView a, QStringView b) const { return lessThan(a, b); }

    Qt::CaseSensitivity caseSensitivity() const { return m_caseSensitivity; }

private:
    std::shared_ptr<UCollator> m_collator;
    Qt::CaseSensitivity m_caseSensitivity;
};
