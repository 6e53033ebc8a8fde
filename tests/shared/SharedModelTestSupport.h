/*
 * Test bodies work with plain values: take unwraps a result or throws, and succeeded turns one
 * into an assertion that prints the model's error text. The fixture fetches the thread's host
 * before each test, and its helpers create documents, pass them between writers as saved bytes and
 * reduce them to the lines a reader would see.
 */
#pragma once

// A host per test thread, readable failures for model results, and small script builders.

#include "automerge/AutomergeHost.h"
#include "shared/model/NativeSharedScriptModel.h"
#include "shared/model/SharedModelError.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

template<typename T>::testing::AssertionResult succeeded(const SharedResult<T>& result)
{
    if (result)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << sharedModelErrorText(result.error()).toStdString();
}

// Throws because a function returning a value cannot use ASSERT macros; GoogleTest reports the
// exception as a failure of the running test. The value is moved out, so the result must not be
// used again.
template<typename T> T take(SharedResult<T>&& result)
{
    if (!result)
        throw std::runtime_error(sharedModelErrorText(result.error()).toStdString());
    return std::move(*result);
}

// AutomergeError carries its own message, so it needs an overload that does not go through
// sharedModelErrorText.
template<typename T> T take(std::expected<T, AutomergeError>&& result)
{
    if (!result)
        throw std::runtime_error(result.error().message.toStdString());
    return std::move(*result);
}

template<typename T> T take(std::expected<T, SharedAutomergeError>&& result)
{
    if (!result)
        throw std::runtime_error(sharedModelErrorText(result.error()).toStdString());
    return std::move(*result);
}

// Takes the text before the type so that the type can default to action; the constructor wants
// them the other way round. These helpers sit in an unnamed namespace, so each including file gets
// its own copy, and maybe_unused silences warnings where one is not called.
[[maybe_unused]] ScreenplayElement line(qint64 id, const QString& text, const QString& type = QStringLiteral("action"))
{
    return ScreenplayElement(id, type, text);
}

// A script with the given lines, created at a fixed time.
[[maybe_unused]] QuirewellDocumentModel script(const QList<ScreenplayElement>& lines)
{
    QuirewellDocumentModel model = QuirewellDocumentModel::blank(
        QStringLiteral("Night Shift"), QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc()));
    model.id = QStringLiteral("script-1");
    model.elements = lines;
    return model;
}

// Repeats one hex digit 32 times, giving a 16-byte id: 'a' becomes aaaa and so on. The parse
// result is dereferenced directly, so the character must be a hex digit.
[[maybe_unused]] AutomergeActorId actor(char digit)
{
    return *AutomergeActorId::fromHex(QString(32, QChar::fromLatin1(digit)));
}

[[maybe_unused]] QDateTime fixedTime()
{
    return QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
}

class SharedModelFixture : public ::testing::Test {
protected:
    // A fatal failure here returns before the host is dereferenced and keeps the test body from
    // running.
    void SetUp() override
    {
        auto made = AutomergeHost::forThisThread();
        ASSERT_TRUE(made.has_value());
        host = *made;
    }

    // Documents that will exchange changes need different values of who, because Automerge numbers
    // changes per actor.
    AutomergeDocument shared(const QList<ScreenplayElement>& lines, char who = 'a')
    {
        return take(NativeSharedScriptModel::create(script(lines), QStringLiteral("user-1"),
                                                    QStringLiteral("Owner@Example.com"), actor(who), fixedTime()));
    }

    // A second writer's copy of `from`, with its own actor.
    AutomergeDocument joined(AutomergeDocument& from, char who)
    {
        // Starts from an empty document and applies the whole saved history, so the copy holds the
        // same changes while its own later edits are signed by who.
        AutomergeDocument copy = take(AutomergeDocument::create(host, actor(who)));
        EXPECT_TRUE(copy.applyEncodedChanges(take(from.save())).has_value());
        return copy;
    }

    // Everything `from` holds, taken in by `to`.
    static void send(AutomergeDocument& from, AutomergeDocument& to)
    {
        // Sends the full save each time; Automerge passes over changes the receiver already holds.
        // The function returns void because ASSERT_TRUE needs that.
        ASSERT_TRUE(to.applyEncodedChanges(take(from.save())).has_value());
    }

    // The lines shown as (id, text) pairs, for compact comparisons.
    static QList<std::pair<qint64, QString>> shownLines(const AutomergeDocument& doc)
    {
        // Goes through visibleElements, so hidden lines are left out.
        QList<std::pair<qint64, QString>> lines;
        for (const NativeVisibleElement& shown : take(NativeSharedScriptModel::visibleElements(doc)))
            lines.append({shown.element.id(), shown.element.text()});
        return lines;
    }

    static QStringList shownTexts(const AutomergeDocument& doc)
    {
        QStringList texts;
        for (const auto& [id, text] : shownLines(doc))
            texts.append(text);
        return texts;
    }

    std::shared_ptr<AutomergeHost> host;
};

} // namespace
