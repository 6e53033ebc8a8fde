#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

// Stands in for the browser: the http(s) links the application hands to the desktop are kept, newest last,
// for the test to read (a sign-in's verification page) instead of opening anywhere.
class BrowserCatcher : public QObject {
    Q_OBJECT

public:
    QStringList opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url.toString()); }
};
