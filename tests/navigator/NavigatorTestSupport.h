/*
 * Builds screenplay elements and script notes from short literals and opens documents on them for
 * the navigator's tests. The fixture passes one manual clock to each document it makes, so time
 * passes only when a test advances it. A test makes its document first, then edits it and calls
 * settle to let delayed work finish.
 */
#pragma once

// An open document with a manual clock, for the navigator's tests.
#include "layout/ScreenplayMeasure.h"
#include "document/ScreenplayDocument.h"
#include "model/ScreenplayScriptNote.h"
#include "support/ManualClock.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

using namespace Qt::StringLiterals;

// GoogleTest finds PrintTo by the argument's namespace, so the overload must sit in Qt's own when
// Qt is built with one.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

inline QList<ScreenplayElement> elementsOf(std::initializer_list<std::pair<QString, QString>> rows, qint64 firstID = 1)
{
    QList<ScreenplayElement> elements;
    // Ids run upwards without gaps: three rows from the default start get 1, 2 and 3.
    qint64 id = firstID;
    for (const auto& [type, text] : rows)
        elements.append(ScreenplayElement(id++, type, text));
    return elements;
}

inline ScreenplayScriptNote scriptNote(const QString& id, qint64 elementID, const QString& title, const QString& body,
                                       const QString& color = u"#3a7bd5"_s)
{
    ScreenplayScriptNote note;
    note.setId(id);
    note.setElementId(elementID);
    note.setTitle(title);
    note.setBody(body);
    note.setColor(color);
    return note;
}

class NavigatorDocumentTest : public ::testing::Test {
protected:
    std::unique_ptr<ScreenplayDocument> makeDocument(const QList<ScreenplayElement>& elements,
                                                     const QList<ScreenplayScriptNote>& notes = {},
                                                     std::shared_ptr<ScreenplayDocumentWindows> windows = {})
    {
        ScreenplayDocumentServices services;
        services.measure = ScriptMeasure(ScreenplayMeasure());
        services.clock = m_clock;
        services.windows = std::move(windows);
        auto document = std::make_unique<ScreenplayDocument>(services);
        QuirewellDocumentModel model = QuirewellDocumentModel::blank(u"The Harbour"_s);
        model.elements = elements;
        model.notes = notes;
        document->setInitialModel(model);
        return document;
    }

    // Lets the quarter-second wait pass and the background analysis arrive.
    template<typename Condition> void settle(Condition condition)
    {
        // Advancing the clock releases the delayed work; the wait then runs the event loop in real
        // time, up to ten seconds, until the condition holds. A timeout fails the test without
        // stopping it.
        m_clock->advance(0.25);
        EXPECT_TRUE(QTest::qWaitFor(condition, 10'000));
    }

    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
};
