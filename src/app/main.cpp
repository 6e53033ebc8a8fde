/*
 * Starts the application: it names it, turns the arguments into a request, and either hands that
 * request to an instance already running or becomes the one that serves it.
 */
#include "app/QuirewellApp.h"
#include "app/QuirewellFirstPaintExit.h"
#include "app/QuirewellOpenRequest.h"
#include "app/QuirewellSingleInstance.h"
#include "platform/PluralText.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quirewell"));
    QApplication::setApplicationName(QStringLiteral("Quirewell"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quirewell"));
    QApplication::setApplicationVersion(QStringLiteral(QUIREWELL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quirewell"));
    PluralText::installEnglishPlurals();

    // The program name is dropped, and this launch's own working directory goes along with the
    // arguments.
    const QuirewellOpenRequest request =
        QuirewellOpenRequest::fromArguments(QApplication::arguments().mid(1), QDir::currentPath());

    // One application per user: a later launch hands its files and links to the running one.
    QuirewellSingleInstance instance(QuirewellSingleInstance::defaultSocketPath());
    // Settled before QuirewellApp is made, so a launch that hands over its request ends without
    // building one.
    switch (QCoro::waitFor(instance.claim(request))) {
    case QuirewellSingleInstance::Role::handedOver:
        return 0;
    case QuirewellSingleInstance::Role::failed:
        std::fputs("Quirewell is already running but did not answer.\n", stderr);
        return 1;
    case QuirewellSingleInstance::Role::primary:
        break;
    }

    QuirewellFirstPaintExit::installIfAsked();
    QuirewellApp app;
    // Connected before launch(), so that a request signalled meanwhile finds its receiver.
    QObject::connect(&instance, &QuirewellSingleInstance::requestReceived, &app, &QuirewellApp::handle);
    app.launch(request);
    QApplication::exec();
    return 0;
}
