#pragma once

#include <QString>

#include <functional>

class AppInstance;
class ReferenceService;

// Steps a writer takes in the rounds of two whole applications.

// Prints a query's answer to the test's log.
void show(AppInstance& app, const QString& query);
// Signs the instance in from its Account settings: the browser's page is the test's, which approves; done once
// the settings show the writer's address.
void signIn(ReferenceService& service, AppInstance& app, const QString& name, const QString& email);
// Runs the event loop until `done` holds (60 s at most).
bool waitUntil(const std::function<bool()>& done);
// In the window titled `window`, brought forward, a new line typed at the end of the script.
void typeLine(AppInstance& app, const QString& window, const QString& text);
// In the Share sheet of the writer's new cloud script, the Share button clicked: once the sheet opens (the first
// share waits for the script's first save to the cloud: Close, then Share again once it is saved), invites
// `email`; the sheet stays open, listing them. Pictures "<step>-share-waits-for-save" (when it waited),
// "<step>-share-sheet", "<step>-invite-typed" and "<step>-invited".
void invite(AppInstance& owner, const QString& email, const QString& step);
// Sets up encryption from the Privacy settings with a recovery key, confirmed by its last four characters.
void setUpEncryption(AppInstance& app);
