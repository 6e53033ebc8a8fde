/*
 * Records writes in call order without touching a document, numbering the objects they will make
 * so that later writes can target them before they exist.
 */
#include "automerge/AutomergeEdits.h"

AutomergeEdits::Target AutomergeEdits::existing(const AutomergeObjectId& id)
{
    Target target;
    // m_made keeps its default of -1, so isMade() is false and the id names the object.
    target.m_id = id;
    return target;
}

AutomergeEdits::Target AutomergeEdits::madeNext()
{
    Target target;
    // Numbers start at 0: after two objects made, the next target holds 2 and madeCount() gives 3.
    target.m_made = m_made++;
    return target;
}

void AutomergeEdits::put(const Target& object, const AutomergeProp& prop, const AutomergeScalar& value)
{
    m_edits.append({Kind::Put, object, prop, value, {}, 0, {}});
}

AutomergeEdits::Target AutomergeEdits::putObject(const Target& object, const AutomergeProp& prop,
                                                 AutomergeObjectType type)
{
    m_edits.append({Kind::PutObject, object, prop, nullptr, type, 0, {}});
    // Each appended edit that makes an object must take exactly one number, or later targets would
    // point at the wrong object.
    return madeNext();
}

void AutomergeEdits::insert(const Target& list, qint64 index, const AutomergeScalar& value)
{
    m_edits.append({Kind::Insert, list, index, value, {}, 0, {}});
}

AutomergeEdits::Target AutomergeEdits::insertObject(const Target& list, qint64 index, AutomergeObjectType type)
{
    m_edits.append({Kind::InsertObject, list, index, nullptr, type, 0, {}});
    return madeNext();
}

void AutomergeEdits::splice(const Target& text, qint64 index, qint64 removeCount, const QString& insert)
{
    // The index travels in the prop field; ranges are not checked here.
    m_edits.append({Kind::Splice, text, index, nullptr, {}, removeCount, insert});
}
