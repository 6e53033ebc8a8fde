#pragma once

#include "Answer.h"
#include "Call.h"

#include <QJsonArray>

class Auth;
class Router;
class ServiceClock;

// What clients send about themselves, kept in memory only: diagnostics reports (POST /api/diagnostics,
// signed in, answered with a reference), analytics batches (POST /analytics/batch) and crash reports
// (POST /crash/<project>/envelope). The last two only record what arrives; test control lists all three
// (GET /__control/telemetry) and forgets them (DELETE).
class Telemetry {
public:
    Telemetry(const ServiceClock& clock, Auth& auth);

    void addRoutes(Router& router);
    void addControlRoutes(Router& router);

private:
    Answer diagnostics(const Call& call, const QString& userId);
    Answer analyticsBatch(const Call& call);
    Answer crashReport(const Call& call, const QString& project);

    const ServiceClock& m_clock;
    Auth& m_auth;
    QJsonArray m_diagnostics;
    QJsonArray m_batches;
    QJsonArray m_crashes;
};
