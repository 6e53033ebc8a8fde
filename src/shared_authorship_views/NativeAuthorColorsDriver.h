#pragma once

#include "document/ScreenplayDocument.h"
#include "editor/ScreenplaySharedDrivers.h"
#include "editor/ScreenplayTextView.h"
#include "shared_authorship/NativeAttributionModel.h"
#include "shared_authorship_views/NativeAuthorColorsOverlay.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QPointer>

// Ties one text view's author-colour overlay to the document and the shared script's attribution
// model: shows the overlay while the model's switch is on, reads the authorship of the lines near the
// visible text from the engine, names and colours each run and hands them to the overlay. Edits,
// scrolling, appearance and member changes within one turn of the event loop give one read. Main thread.
class NativeAuthorColorsDriver final : public QObject, public ScreenplayAuthorColors {
    Q_OBJECT

public:
    NativeAuthorColorsDriver(ScreenplayTextView& textView, ScreenplayDocument& document, NativeAttributionModel& model);
    ~NativeAuthorColorsDriver() override;

    void changed() override;
    void turn(bool on) override;
    // Stops following the switch; with turn(false) this is the driver's stop.
    void dropWatch() override;
    void stop();
    // Follows another model (the window's session was replaced): the colours follow its switch from now on.
    void setModel(NativeAttributionModel& model);

    bool isOn() const { return m_on; }
    NativeAuthorColorsOverlay& overlay() const { return *m_overlay; }
    // Reads started, for tests.
    int reads() const { return m_reads; }

private:
    void read();
    void watch(NativeAttributionModel& model);
    QCoro::Task<void> readLines(quint64 generation, QList<ScreenplayElement> lines);

    QPointer<ScreenplayTextView> m_textView;
    QPointer<ScreenplayDocument> m_document;
    QPointer<NativeAttributionModel> m_model;
    QPointer<NativeAuthorColorsOverlay> m_overlay;
    QMetaObject::Connection m_watch;
    QMetaObject::Connection m_renamed;
    QMetaObject::Connection m_scrolled;
    quint64 m_generation = 0; // raised by each read and by turning off: older reads drop their answers
    bool m_scheduled = false;
    bool m_on = false;
    int m_reads = 0;
};
