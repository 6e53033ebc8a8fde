#pragma once

#include "layout/scriptassist/ScriptAssistEngine.h"
#include "model/ScreenplayElement.h"

#include <QList>
#include <QString>

#include <initializer_list>
#include <ostream>

// Scripts for the Script Assist and writing-insight tests.
namespace ScriptAssistTest {

struct Row {
    QString type;
    QString text;
    bool omitted = false;
};

// Elements from rows; ids count from 1.
QList<ScreenplayElement> script(std::initializer_list<Row> rows);

} // namespace ScriptAssistTest

void PrintTo(const ScriptAssistCompletion& completion, std::ostream* out);
