#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSettings>

#include <optional>
#include <sys/types.h>

// The INI text of the defaults file, as a QSettings format of its own so that its write is checked.
//
// QSettings' own INI format writes through a buffered QSaveFile and renames the temporary file over the
// old one even when the buffer's last flush failed (Qt 6.4), so a full disk leaves the defaults file cut or
// empty. This format writes the same text straight to the temporary file's descriptor, each write and the
// sync checked, and on any failure cancels the QSaveFile: the old file stays as it was.
//
// The text is the one QSettings' INI format reads and writes ([General] and named sections, escaped keys,
// quoted and escaped values, comma lists, @ByteArray and @Variant values), so files written before read
// the same, and QSettings' INI format reads what this one writes.
class DefaultsIniFormat {
public:
    // Registered on first use, with the extension "ini" (the file QSettings' INI format would use).
    static QSettings::Format format();

    // Every key the text holds; a line it cannot read is skipped, as QSettings does.
    static QSettings::SettingsMap read(QByteArrayView text);
    static QByteArray written(const QSettings::SettingsMap& map);

    // What the latest write on this thread did: the errno that stopped it (0 when every byte reached the
    // disk), and the temporary file that holds them, so the caller can tell whether it was renamed over
    // the defaults file.
    struct Write {
        int error = 0;
        dev_t device = 0;
        ino_t inode = 0;
    };
    // Taken once: nothing when no write was tried since the last call.
    static std::optional<Write> takeLastWrite();
};
