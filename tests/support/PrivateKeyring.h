#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A system keyring of its own for a child process: the child runs under dbus-run-session, on a private
// session bus, with a gnome-keyring-daemon as its Secret Service, so that no test reaches the keyring of
// the person running them. The daemon keeps its keyrings, encrypted with the test password, in the
// child's XDG_DATA_HOME ("keyrings/"), its control socket in XDG_RUNTIME_DIR, and ends with the bus, that
// is when the child has ended. A new child on the same XDG_DATA_HOME finds the same items.
namespace PrivateKeyring {

enum class State {
    unlocked, // by the test password
    locked,   // nobody gives the password, and no prompt can be shown
};

// Why no private keyring can run here (a tool missing from PATH), for GTEST_SKIP; empty when one can.
QString unavailableReason();

// The command line that runs `program` with `arguments` under a private keyring: the program to start
// first, then its arguments. The child's stdin, stdout and stderr are the program's.
QStringList command(State state, const QString& program, const QStringList& arguments = {});

// Drops the desktop hints that would send the keyring layer to another desktop's wallet.
void prepare(QProcessEnvironment& environment);

} // namespace PrivateKeyring
