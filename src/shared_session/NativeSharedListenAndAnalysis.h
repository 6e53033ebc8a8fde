#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class DocumentSharedWindow;
class ScreenplayDocument;

// Whether a document window offers Listen and Analysis: hidden while it shows a shared script whose owner
// turned them off (the session's published permission, else the row's) or whose service refused them, until
// the permission arrives as allowed again. One per document window; main thread.
class NativeSharedListenAndAnalysis final : public QObject {
    Q_OBJECT

public:
    explicit NativeSharedListenAndAnalysis(QObject* parent = nullptr);
    ~NativeSharedListenAndAnalysis() override;

    bool hidden() const { return m_hidden; }
    // The banner text; the window writes and clears it.
    const std::optional<QString>& notice() const { return m_notice; }
    void setNotice(std::optional<QString> notice);

    // Follows `document`'s shared window and its session from now on, replacing any earlier one.
    void follow(ScreenplayDocument* document);
    // The service refused Listen or Analysis for the shared script now shown.
    void refusedByServer();

Q_SIGNALS:
    void hiddenChanged(bool hidden);
    void noticeChanged();

private:
    void reread();
    void take(DocumentSharedWindow* window, std::optional<bool> allowed);
    void recompute();
    void stopWatching();

    bool m_hidden = false;
    std::optional<QString> m_notice;
    bool m_shared = false;
    bool m_refused = false;
    std::optional<bool> m_state;
    std::optional<bool> m_row;
    QPointer<ScreenplayDocument> m_document;
    QMetaObject::Connection m_documentWatch;
    DocumentSharedWindow* m_watchedWindow = nullptr;
    std::function<void()> m_stopSession;
    // The pair last taken: a pair equal to it is dropped.
    std::optional<std::pair<const void*, std::optional<bool>>> m_lastPair;
};
