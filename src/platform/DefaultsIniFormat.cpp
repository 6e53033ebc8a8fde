/*
 * Turns INI text into a settings map and back, and hands both directions to QSettings as one
 * registered format. Reading goes from raw bytes to logical lines, then splits each at its first
 * "=", undoes the escapes of key and value separately, and lastly interprets "@" markers as types.
 * Writing runs the same steps backwards, so each escape or marker produced on one side has its
 * counterpart on the other, and the two must change together. The result of a write travels
 * outside QSettings, in a per-thread slot that the caller empties afterwards.
 */
#include "platform/DefaultsIniFormat.h"

#include "platform/FileReplacement.h"

#include <QDataStream>
#include <QDateTime>
#include <QFileDevice>
#include <QMap>
#include <QSaveFile>
#include <QStringEncoder>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <sys/stat.h>

namespace {

// Filled by writeFile() and emptied by takeLastWrite(). Being per thread, it has to be taken on
// the thread that did the write; another thread finds only its own.
thread_local std::optional<DefaultsIniFormat::Write> lastWrite;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// -1 means "not a hex digit", so callers test the sign before they trust the result.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

int octalValue(char c)
{
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

// ---- Reading

// The next line of the text that says something, from `at`: blank lines and comments (";" to the end of
// the line) are passed over. A quoted stretch or an escaped line break keeps the line going; `equals` is
// where its first "=" outside quotes is, or -1.
bool nextLine(QByteArrayView text, qsizetype& at, QByteArrayView& line, qsizetype& equals)
{
    const qsizetype size = text.size();
    for (;;) {
        while (at < size && isBlank(text[at]))
            ++at;
        // The end is tested before the byte is read. After a comment the loop goes round again,
        // since more blanks or another comment may follow.
        if (at >= size || text[at] != ';')
            break;
        while (at < size && text[at] != '\n' && text[at] != '\r')
            ++at;
    }
    const qsizetype start = at;
    bool quoted = false;
    equals = -1;
    while (at < size) {
        const char c = text[at];
        if (c == '\\') {
            // The escaped character is the line's, whatever it is; before CR LF (or LF CR), both are.
            if (++at < size) {
                const char escaped = text[at++];
                if (at < size && ((escaped == '\n' && text[at] == '\r') || (escaped == '\r' && text[at] == '\n')))
                    ++at;
            }
            continue;
        }
        if (c == '"') {
            // Inside quotes, line breaks and ";" are ordinary text, so a quote that is never
            // closed carries the line on to the end of the text.
            quoted = !quoted;
        } else if (!quoted && (c == '\n' || c == '\r' || c == ';')) {
            break;
        } else if (!quoted && c == '=' && equals < 0) {
            // Counted from the start of the line, not of the text, so it can cut `line` directly.
            // Only the first one counts: "a=b=c" gives 1, leaving "b=c" as the value.
            equals = at - start;
        }
        ++at;
    }
    // `at` stays on the character that ended the line; the next call skips it as a blank or as the
    // start of a comment.
    line = text.sliced(start, at - start);
    // Empty only at the end of the text: any other start is neither blank nor ";", so at least one
    // byte has been taken.
    return !line.isEmpty();
}

// A key or section name: "\" stands for "/", and %XX or %UXXXX for one character.
QString unescapedKey(QByteArrayView escaped)
{
    const QString decoded = QString::fromUtf8(escaped);
    QString key;
    key.reserve(decoded.size());
    for (qsizetype i = 0; i < decoded.size();) {
        const QChar c = decoded[i];
        if (c == u'\\') {
            key += u'/';
            ++i;
            continue;
        }
        const bool wide = c == u'%' && i + 1 < decoded.size() && decoded[i + 1] == u'U';
        const qsizetype digits = wide ? 4 : 2;
        const qsizetype first = i + (wide ? 2 : 1);
        char16_t code = 0;
        // The length test comes before any digit is read, so a "%" near the end never reads past
        // it.
        bool ok = c == u'%' && first + digits <= decoded.size();
        for (qsizetype d = 0; ok && d < digits; ++d) {
            const int h = hexValue(decoded[first + d]);
            ok = h >= 0;
            // With a bad digit h is -1 and this result is meaningless, but `ok` is already false
            // and the code is dropped below.
            code = char16_t(code * 16 + h);
        }
        // Ordinary characters come this way, and so does a "%" without enough digits. Just the one
        // character is used up, so "50%" stays "50%", while "%41" becomes "A" and "%U0416" a
        // single character.
        if (!ok) {
            key += c;
            ++i;
            continue;
        }
        key += QChar(code);
        i = first + digits;
    }
    return key;
}

// `keep` is a floor: characters before it are never cut. For a value written as "a", an escaped
// tab and two spaces, keep is 2, so the spaces go and the tab stays.
void chopBlanks(QString& text, qsizetype keep)
{
    while (text.size() > keep && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
}

// A value's text: quotes, escapes and commas undone. True when it is a list (an unquoted comma in it),
// whose items are then in `items`.
bool unescapedValue(QByteArrayView escaped, QString& text, QStringList& items)
{
    const qsizetype size = escaped.size();
    bool isList = false;
    bool inQuotes = false;
    bool itemQuoted = false;
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < size && (escaped[i] == ' ' || escaped[i] == '\t'))
            ++i;
    };
    skipBlanks();
    qsizetype keep = 0; // text up to here came from escapes or quotes: no trailing blank of it is cut
    while (i < size) {
        const char c = escaped[i];
        if (c == '\\') {
            // A backslash with nothing after it ends the value and is itself dropped.
            if (++i >= size)
                break;
            const char e = escaped[i++];
            static constexpr char simple[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                                 {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                                 {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
            const auto* named =
                std::find_if(std::begin(simple), std::end(simple), [e](const auto& pair) { return pair[0] == e; });
            if (named != std::end(simple)) {
                text += QLatin1Char((*named)[1]);
            } else if (e == 'x' && i < size && hexValue(QLatin1Char(escaped[i])) >= 0) {
                char16_t code = 0;
                // Takes as many hex digits as follow, with no fixed width: "\x41g" is "A" and then
                // "g", but "\x41b" is one character, 0x41B. appendText() escapes digits after a
                // numeric escape for this reason.
                while (i < size && hexValue(QLatin1Char(escaped[i])) >= 0)
                    code = char16_t(code * 16 + hexValue(QLatin1Char(escaped[i++])));
                text += QChar(code);
            } else if (octalValue(e) >= 0) {
                // The first octal digit is already in `e`. "\101" runs 1, then 8, then 65, which
                // is "A".
                char16_t code = char16_t(octalValue(e));
                while (i < size && octalValue(escaped[i]) >= 0)
                    code = char16_t(code * 8 + octalValue(escaped[i++]));
                text += QChar(code);
            } else if ((e == '\n' || e == '\r') && i < size && (escaped[i] == '\n' || escaped[i] == '\r')
                       && escaped[i] != e) {
                ++i; // a line carried on: nothing of it is kept
            }
            // Reached by every escape, also by one that matched no branch above; such a pair adds
            // nothing to the text.
            keep = text.size();
        } else if (c == '"') {
            ++i;
            itemQuoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                // Blanks between a closing quote and the next comma are layout and are skipped,
                // while blanks inside the quotes stay: `"a " , b` gives "a " and "b".
                skipBlanks();
                keep = text.size();
            }
        } else if (c == ',' && !inQuotes) {
            if (!itemQuoted)
                chopBlanks(text, keep);
            // A comma makes a list even with nothing after it: "a," gives "a" and an empty text,
            // the last item being added after the loop.
            isList = true;
            items.append(text);
            text.clear();
            itemQuoted = false;
            ++i;
            skipBlanks();
            keep = 0;
        } else {
            // The first character is taken unchecked, so that a comma inside quotes gets into the
            // text and the loop moves on. The run stops only at ASCII characters, so no UTF-8
            // sequence is split between two conversions.
            qsizetype end = i + 1;
            while (end < size && escaped[end] != '\\' && escaped[end] != '"' && escaped[end] != ',')
                ++end;
            text += QString::fromUtf8(escaped.sliced(i, end - i));
            i = end;
        }
    }
    if (!itemQuoted)
        chopBlanks(text, keep);
    if (isList)
        items.append(text);
    return isList;
}

// Unmarked text stays a QString: a number or bool comes back as its text, and QVariant converts it
// when asked.
QVariant valueOf(const QString& text)
{
    if (!text.startsWith(u'@'))
        return text;
    if (text.endsWith(u')')) {
        // Latin-1 maps each character up to U+00FF to one byte, the reverse of what textOf() does.
        // The 11 is the length of the marker with its parenthesis.
        if (text.startsWith(u"@ByteArray("))
            return QStringView(text).sliced(11).chopped(1).toLatin1();
        if (text.startsWith(u"@String("))
            return QStringView(text).sliced(8).chopped(1).toString();
        const bool dateTime = text.startsWith(u"@DateTime(");
        if (dateTime || text.startsWith(u"@Variant(")) {
            QByteArray bytes = QStringView(text).sliced(dateTime ? 10 : 9).toLatin1();
            QDataStream stream(&bytes, QIODevice::ReadOnly);
            // The versions must match those in textOf(), as the byte layout depends on them. The
            // closing parenthesis is still at the end of `bytes`, but the stream reads one value
            // and stops before it.
            stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            QVariant value;
            stream >> value;
            return value;
        }
        if (text == u"@Invalid()")
            return QVariant();
    }
    // A doubled "@" is how the writer marks text that really begins with one: "@@home" is "@home".
    if (text.startsWith(u"@@"))
        return text.sliced(1);
    return text;
}

QVariant listValueOf(QStringList items)
{
    // One item with a type marker is enough to turn the whole list into a QVariantList. Without
    // any it stays a QStringList, and only doubled "@" signs need undoing.
    for (const QString& item : std::as_const(items)) {
        if (item.startsWith(u'@') && !item.startsWith(u"@@")) {
            QVariantList values;
            for (const QString& each : std::as_const(items))
                values.append(valueOf(each));
            return values;
        }
    }
    for (QString& item : items)
        if (item.startsWith(u"@@"))
            item.remove(0, 1);
    return items;
}

// ---- Writing

void appendKey(const QString& key, QByteArray& out)
{
    // Everything outside the plain set is escaped, "%" and "\" included, so unescapedKey() can
    // read the result in one way only. "a b/é" becomes "a%20b\%E9".
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == u'/') {
            out += '\\';
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'
                   || c == u'-' || c == u'.') {
            out += char(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hex[(c >> shift) & 0xF];
        }
    }
}

QString textOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray:
        return QStringLiteral("@ByteArray(") + QString::fromLatin1(value.toByteArray()) + u')';
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Float:
    case QMetaType::Double: {
        const QString text = value.toString();
        // Text with a null character gets a marker of its own; inside it a leading "@" needs no
        // doubling, as valueOf() returns the content unchanged.
        if (text.contains(QChar::Null))
            return QStringLiteral("@String(") + text + u')';
        return text.startsWith(u'@') ? u'@' + text : text;
    }
    default: {
        const bool dateTime = value.typeId() == QMetaType::QDateTime;
        QByteArray bytes;
        {
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            stream << value;
        }
        return (dateTime ? QStringLiteral("@DateTime(") : QStringLiteral("@Variant(")) + QString::fromLatin1(bytes)
            + u')';
    }
    }
}

bool isHexDigit(char16_t c)
{
    return hexValue(QChar(c)) >= 0;
}

void appendText(const QString& text, QByteArray& out)
{
    // Bytes of a @ByteArray or @Variant value stay one character each; other text is UTF-8.
    const bool bytes =
        text.startsWith(u"@ByteArray(") || text.startsWith(u"@Variant(") || text.startsWith(u"@DateTime(");
    // `out` already holds the key and any earlier items, so the checks and the opening quote below
    // must refer to this position.
    const qsizetype start = out.size();
    QStringEncoder utf8(QStringEncoder::Utf8); // keeps the first half of a surrogate pair for the second
    bool quote = false;
    bool hexFollows = false; // a digit right after a numeric escape would be read as part of it
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == u';' || c == u',' || c == u'=')
            quote = true;
        // The flag stays set here, because the digit has itself become a numeric escape. A null
        // followed by "12" is written "\0\x31\x32"; a bare "2" would be read as part of "\x31".
        if (hexFollows && isHexDigit(c)) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        hexFollows = false;
        switch (c) {
        case u'\0':
            out += "\\0";
            hexFollows = true;
            break;
        case u'\a':
            out += "\\a";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        case u'\v':
            out += "\\v";
            break;
        case u'"':
        case u'\\':
            out += '\\';
            out += char(c);
            break;
        default:
            if (c <= 0x1F || (c >= 0x7F && bytes)) {
                out += "\\x" + QByteArray::number(c, 16);
                hexFollows = true;
            } else if (!bytes) {
                out += QByteArray(utf8(QStringView(&qc, 1)));
            } else {
                out += char(c);
            }
        }
    }
    // The reader drops blanks at both ends of an unquoted value, so a space there needs quotes.
    // The size test keeps empty text from being indexed; it is written as nothing at all.
    if (quote || (out.size() > start && (out[start] == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

void appendValue(const QVariant& value, QByteArray& out)
{
    // A list of one item is written as that item, as QSettings writes it.
    const bool list = value.typeId() == QMetaType::QStringList
        || (value.typeId() == QMetaType::QVariantList && value.toList().size() != 1);
    // A QVariantList of exactly one item also comes here and is streamed whole as "@Variant(...)".
    // A QStringList of one goes through the loop and, having no comma, reads back as plain text.
    if (!list) {
        appendText(textOf(value), out);
        return;
    }
    const QVariantList items = value.toList();
    if (items.isEmpty()) {
        out += "@Invalid()"; // how the text tells an empty list from a list of one empty text
        return;
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ", ";
        appendText(textOf(items[i]), out);
    }
}

// ---- QSettings

bool readFile(QIODevice& device, QSettings::SettingsMap& map)
{
    map = DefaultsIniFormat::read(device.readAll());
    return true;
}

bool writeFile(QIODevice& device, const QSettings::SettingsMap& map)
{
    const QByteArray text = DefaultsIniFormat::written(map);
    DefaultsIniFormat::Write outcome;
    auto* file = qobject_cast<QFileDevice*>(&device);
    const int fd = file ? file->handle() : -1;
    if (fd < 0) {
        // Without a descriptor only the count of accepted bytes can be checked; a short count is
        // reported as EIO.
        outcome.error = device.write(text) == text.size() ? 0 : EIO;
    } else {
        // Past Qt's buffer, straight to the temporary file: a refused byte shows in its own write.
        outcome.error = writeAndSync(fd, text);
        struct stat written {};
        // Renaming a file keeps its device and inode, so these still identify it under its final
        // name. If fstat() fails they stay 0 although the write succeeded.
        if (outcome.error == 0 && ::fstat(fd, &written) == 0) {
            outcome.device = written.st_dev;
            outcome.inode = written.st_ino;
        }
    }
    lastWrite = outcome;
    if (outcome.error == 0)
        return true;
    // The temporary file goes and the old file stays as it was.
    if (auto* save = qobject_cast<QSaveFile*>(&device))
        save->cancelWriting();
    return false;
}

} // namespace

QSettings::Format DefaultsIniFormat::format()
{
    // Initialised once, even with several threads calling, because each registration would create
    // a further format.
    static const QSettings::Format registered =
        QSettings::registerFormat(QStringLiteral("ini"), readFile, writeFile, Qt::CaseSensitive);
    return registered;
}

QSettings::SettingsMap DefaultsIniFormat::read(QByteArrayView text)
{
    // A byte order mark is not a blank, so it would stick to the first line and hide a "[" there.
    if (text.startsWith("\xef\xbb\xbf"))
        text = text.sliced(3);
    QSettings::SettingsMap map;
    QString section; // "" for [General], else the section's name and "/"
    qsizetype at = 0;
    QByteArrayView line;
    qsizetype equals = -1;
    while (nextLine(text, at, line, equals)) {
        if (line.startsWith('[')) {
            qsizetype close = line.indexOf(']');
            if (close < 0)
                close = line.size();
            const QByteArrayView name = line.sliced(1, close - 1).trimmed();
            // Keys under [General] get no prefix. [%General] stands for a section really named
            // "General", whose keys do get one.
            if (name.compare("general", Qt::CaseInsensitive) == 0)
                section.clear();
            else if (name.compare("%general", Qt::CaseInsensitive) == 0)
                section = QString::fromLatin1(name.sliced(1)) + u'/';
            else
                section = unescapedKey(name) + u'/';
            continue;
        }
        if (equals < 0)
            continue;
        // Trimmed before the escapes are undone, so blanks around "=" go but an escaped "%20" at
        // either end of the key stays.
        const QString key = section + unescapedKey(line.first(equals).trimmed());
        QString value;
        QStringList items;
        // The condition runs first and fills `value` and `items`. A key that occurs twice keeps
        // its last value.
        map.insert(key, unescapedValue(line.sliced(equals + 1), value, items) ? listValueOf(items) : valueOf(value));
    }
    return map;
}

QByteArray DefaultsIniFormat::written(const QSettings::SettingsMap& map)
{
    // By section, the part of a key before its first "/"; keys without one go under [General], first.
    QMap<QString, QList<std::pair<QString, QVariant>>> sections;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Only the first "/" divides: "a/b/c" goes under [a] as "b\c".
        const qsizetype slash = it.key().indexOf(u'/');
        if (slash < 0)
            sections[QString()].append({it.key(), it.value()});
        else
            sections[it.key().left(slash)].append({it.key().sliced(slash + 1), it.value()});
    }
    QByteArray text;
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        QByteArray name;
        appendKey(section.key(), name);
        if (name.isEmpty())
            name = "[General]";
        else if (name.compare("general", Qt::CaseInsensitive) == 0)
            name = "[%General]";
        else
            name = '[' + name + ']';
        if (!text.isEmpty())
            text += '\n';
        text += name + '\n';
        for (const auto& [key, value] : section.value()) {
            appendKey(key, text);
            text += '=';
            appendValue(value, text);
            text += '\n';
        }
    }
    return text;
}

std::optional<DefaultsIniFormat::Write> DefaultsIniFormat::takeLastWrite()
{
    // An outcome stays until it is taken or overwritten, so one left from an earlier write can
    // still be here if no new write ran.
    return std::exchange(lastWrite, std::nullopt);
}
