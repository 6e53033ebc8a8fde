#pragma once

#include <QString>

#include <functional>

class AppInstance;
class ReferenceService;

// Steps a writer takes in the rounds of two whole applications.

// Prints a query's answer to the test's log.
void show(AppInstance& app, const QString& query);
// Signs the instance in from its Account settings: the browser's page is the test's, which approves.
void signIn(ReferenceService& service, AppInstance& app, const QString& name, const QString& email);
// Runs the event loop until `done` holds (60 s at most).
bool waitUntil(const std::function<bool()>& done);
// Sets up encryption from the Privacy settings with a recovery key, confirmed by its last four characters.
void setUpEncryption(AppInstance& app);
