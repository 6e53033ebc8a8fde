/*
 * Builds the JSON tree of a crash event, section by section, with small helpers for optional
 * fields, variant maps and stack traces. An absent optional leaves its key out instead of writing
 * null, and empty lists of exceptions, threads or images leave out their whole section. Nothing is
 * filtered here: the fields are written as they are found, so scrubbing has to happen before
 * object() is called.
 */
#include "reporting/crash/NativeCrashEventJson.h"

using namespace Qt::StringLiterals;

namespace {

// Converts by the type the variant holds, going down into nested maps. Booleans, texts and
// fractions need their own cases because the integer fallback would accept them too: true would
// become 1 and 2.5 would lose its fraction. A value with no integer conversion, such as a
// QVariantList, becomes null.
JSONValue crashJsonValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QVariantMap: {
        JSONObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.insert(it.key(), crashJsonValue(it.value()));
        return object;
    }
    default:
        if (value.canConvert<qlonglong>())
            return value.toLongLong();
        return nullptr;
    }
}

JSONObject crashJsonObject(const QVariantMap& values)
{
    JSONObject object;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        object.insert(it.key(), crashJsonValue(it.value()));
    return object;
}

// Addresses go out as hexadecimal text, 4096 as "0x1000", because many JSON readers hold numbers
// as doubles and lose digits above 2^53.
QString crashAddress(quint64 value)
{
    return u"0x"_s + QString::number(value, 16);
}

// Tests presence, not content: a `handled` of false or an empty text is still written.
template<typename T> void put(JSONObject& object, const QString& key, const std::optional<T>& value)
{
    if (value)
        object.insert(key, *value);
}

JSONObject stackTrace(const NativeCrashStackTrace& trace)
{
    JSONArray frames;
    for (const NativeCrashFrame& frame : trace.frames) {
        JSONObject f;
        put(f, u"function"_s, frame.function);
        put(f, u"filename"_s, frame.filename);
        put(f, u"package"_s, frame.package);
        put(f, u"module"_s, frame.module);
        // Not passed to put(), which would insert the bare number instead of the hexadecimal text.
        if (frame.instructionAddress)
            f.insert(u"instruction_addr"_s, crashAddress(*frame.instructionAddress));
        if (frame.lineNumber)
            f.insert(u"lineno"_s, *frame.lineNumber);
        if (!frame.vars.isEmpty())
            f.insert(u"vars"_s, crashJsonObject(frame.vars));
        put(f, u"context_line"_s, frame.contextLine);
        frames.append(f);
    }
    return {{u"frames"_s, frames}};
}

} // namespace

JSONObject NativeCrashEventJson::object(const NativeCrashEvent& event)
{
    // These six keys are written even when their text is empty. A UTC time ends in "Z", and an
    // invalid time becomes empty text.
    JSONObject o{{u"event_id"_s, event.eventId}, {u"timestamp"_s, event.timestamp.toString(Qt::ISODateWithMs)},
                 {u"level"_s, event.level},      {u"platform"_s, event.platform},
                 {u"release"_s, event.release},  {u"environment"_s, event.environment}};
    put(o, u"dist"_s, event.dist);
    if (event.user)
        o.insert(u"user"_s, crashJsonObject(*event.user));
    if (event.extra)
        o.insert(u"extra"_s, crashJsonObject(*event.extra));
    put(o, u"message"_s, event.message);
    put(o, u"server_name"_s, event.serverName);
    // Present but empty tags still give an empty object; only absent ones drop the key. Contexts
    // work the same way.
    if (event.tags) {
        JSONObject tags;
        for (auto it = event.tags->cbegin(); it != event.tags->cend(); ++it)
            tags.insert(it.key(), it.value());
        o.insert(u"tags"_s, tags);
    }
    if (event.contexts) {
        JSONObject contexts;
        for (auto it = event.contexts->cbegin(); it != event.contexts->cend(); ++it)
            contexts.insert(it.key(), crashJsonObject(it.value()));
        o.insert(u"contexts"_s, contexts);
    }
    JSONArray exceptions;
    for (const NativeCrashException& exception : event.exceptions) {
        JSONObject e;
        put(e, u"type"_s, exception.type);
        put(e, u"value"_s, exception.value);
        put(e, u"module"_s, exception.module);
        if (exception.mechanism) {
            JSONObject m{{u"type"_s, exception.mechanism->type}};
            put(m, u"handled"_s, exception.mechanism->handled);
            put(m, u"description"_s, exception.mechanism->description);
            // `data` and `meta` are plain maps, not optionals, so being empty is what counts as
            // absent.
            if (!exception.mechanism->data.isEmpty())
                m.insert(u"data"_s, crashJsonObject(exception.mechanism->data));
            if (!exception.mechanism->meta.isEmpty())
                m.insert(u"meta"_s, crashJsonObject(exception.mechanism->meta));
            e.insert(u"mechanism"_s, m);
        }
        if (exception.stacktrace)
            e.insert(u"stacktrace"_s, stackTrace(*exception.stacktrace));
        exceptions.append(e);
    }
    // The list is wrapped in an object under "values", as threads and breadcrumbs are below.
    if (!exceptions.isEmpty())
        o.insert(u"exception"_s, JSONObject{{u"values"_s, exceptions}});
    JSONArray threads;
    for (const NativeCrashThread& thread : event.threads) {
        // The id and the crashed flag are written for every thread. A hang report's only thread
        // becomes id 0, crashed false, name "main".
        JSONObject t{{u"id"_s, thread.id}, {u"crashed"_s, thread.crashed}};
        put(t, u"name"_s, thread.name);
        if (thread.stacktrace)
            t.insert(u"stacktrace"_s, stackTrace(*thread.stacktrace));
        threads.append(t);
    }
    if (!threads.isEmpty())
        o.insert(u"threads"_s, JSONObject{{u"values"_s, threads}});
    // The event's own trace, separate from those inside its exceptions and threads.
    if (event.stacktrace)
        o.insert(u"stacktrace"_s, stackTrace(*event.stacktrace));
    JSONArray images;
    for (const NativeCrashDebugImage& image : event.debugImages) {
        // Image addresses use the same text form as frame addresses, so the two can be compared;
        // the size stays a number.
        JSONObject i{{u"type"_s, image.type},
                     {u"image_addr"_s, crashAddress(image.imageAddress)},
                     {u"image_size"_s, qint64(image.imageSize)}};
        put(i, u"code_file"_s, image.codeFile);
        images.append(i);
    }
    if (!images.isEmpty())
        o.insert(u"debug_meta"_s, JSONObject{{u"images"_s, images}});
    // Unlike the lists above, this one is optional: present but empty, it still writes an empty
    // "values" array.
    if (event.breadcrumbs) {
        JSONArray crumbs;
        for (const NativeCrashBreadcrumb& b : *event.breadcrumbs) {
            JSONObject c{{u"category"_s, b.category},
                         {u"type"_s, b.type},
                         {u"level"_s, b.level},
                         {u"timestamp"_s, b.timestamp.toString(Qt::ISODateWithMs)}};
            put(c, u"message"_s, b.message);
            if (b.data)
                c.insert(u"data"_s, crashJsonObject(*b.data));
            crumbs.append(c);
        }
        o.insert(u"breadcrumbs"_s, JSONObject{{u"values"_s, crumbs}});
    }
    return o;
}
