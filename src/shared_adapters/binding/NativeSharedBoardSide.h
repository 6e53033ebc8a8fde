#pragma once

#include "document/DocumentSharedBoard.h"

#include <QObject>
#include <QPointer>

#include <map>

class NativeSharedBoardWindow;

// The board side a shared window offers its document: the window's board state and its board sync, in
// the terms the document's card operations use. Heads travel as AutomergeHeads inside the opaque value.
// The window owns it next to its board state. Main thread.
class NativeSharedBoardSide final : public QObject, public DocumentSharedBoard {
    Q_OBJECT

public:
    explicit NativeSharedBoardSide(NativeSharedBoardWindow* window, QObject* parent = nullptr);
    ~NativeSharedBoardSide() override;

    bool hasSync() const override;
    std::any heads() const override;
    void send(const JSONArray& before, const JSONArray& after, const std::any& at, bool inUndo) override;
    void acknowledgeRestored(const QString& key) override;
    bool boardSaid() const override;
    void sayCannotEdit() override;
    std::optional<QString> boardNotice() const override;
    QMap<QString, TextEdit>& textEdits() override { return m_textEdits; }
    QMap<QString, QString> renamedCards() const override;
    QSet<QString> restoredCards() const override;
    std::function<void()> watch(std::function<void()> changed) override;

private:
    void notify();

    QPointer<NativeSharedBoardWindow> m_window;
    QMap<QString, TextEdit> m_textEdits;
    std::map<qint64, std::function<void()>> m_watchers;
    qint64 m_nextWatcher = 0;
};
