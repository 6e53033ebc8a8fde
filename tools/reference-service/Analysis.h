#pragma once

#include "Answer.h"
#include "Call.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <functional>

class Auth;
class Router;
class ServiceClock;
class Store;

// The deeper read: an overview per script, reads started and polled, sealed notes stored, and each note's
// triage state by note id. Its data keeps only the sealed notes (`findingsCt`) and states: the plain
// notes a finished read hands out come from the test's script, held in memory until the client stores
// them sealed, and are never written.
//
// A test scripts the reads of a script (POST /__control/analysis/script {"documentId", "steps": [...]}):
// each poll takes the next step, and the last one repeats. A step is a run as the service reports it
// ({"status": "running", "stage": "scene", "needsScript": true}, {"status": "succeeded", "findings": [...],
// "droppedUnanchored": 0}, {"status": "failed"}, {"status": "expired"}) or an answer in place of one
// ({"answer": 404}, 409 or 410). Without a script a read succeeds at its first poll with no notes.
// POST /__control/analysis/allowance {"included", "used", "resetsAt"} sets everyone's allowance.
class Analysis {
public:
    Analysis(Store& store, const ServiceClock& clock, Auth& auth);

    void addRoutes(Router& router);
    void addControlRoutes(Router& router);
    // Shared scripts whose owner turned Listen and Analysis off: their overview and new reads are refused.
    void setOffShared(std::function<bool(const QString& documentId)> offShared) { m_offShared = std::move(offShared); }

private:
    Answer overview(const Call& call, const QString& userId);
    Answer start(const Call& call, const QString& userId);
    Answer poll(const Call& call, const QString& userId, const QString& runId);
    Answer storeNotes(const Call& call, const QString& userId, const QString& runId);
    Answer setState(const Call& call, const QString& userId);

    QJsonObject allowance() const;
    bool isOffShared(const QString& documentId) const { return m_offShared && m_offShared(documentId); }
    QJsonObject shown(const QJsonObject& run) const;

    Store& m_store;
    const ServiceClock& m_clock;
    Auth& m_auth;
    QHash<QString, QJsonArray> m_scripts;       // document id to its steps, for the next read
    QHash<QString, QJsonArray> m_runSteps;      // run id to the steps it has left
    QHash<QString, QJsonArray> m_plainFindings; // run id to notes not yet stored sealed
    qint64 m_included = 10;
    qint64 m_used = 0;
    QString m_resetsAt = QStringLiteral("2030-01-01T00:00:00Z");
    std::function<bool(const QString&)> m_offShared;
};
