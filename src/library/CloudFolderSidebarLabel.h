#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// The sidebar row of a cloud folder (and of "Unfiled"): the symbol, the title on one line, muted for a
// folder whose name cannot be read, and the number of scripts in it as a badge.
class CloudFolderSidebarLabel : public QWidget {
    Q_OBJECT

public:
    CloudFolderSidebarLabel(const QString& title, const QString& systemImage, int count, bool isMuted,
                            QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QString systemImage() const { return m_systemImage; }
    int count() const { return m_count; }
    bool isMuted() const { return m_isMuted; }
    void setMuted(bool muted);

    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* badge() const { return m_badge; }

private:
    QString m_title;
    QString m_systemImage;
    int m_count = 0;
    bool m_isMuted = false;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_badge = nullptr;
};
