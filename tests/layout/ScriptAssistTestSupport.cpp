/*
 * Turns literal rows into elements for tests and prints completions in readable form.
 */
#include "ScriptAssistTestSupport.h"

namespace ScriptAssistTest {

QList<ScreenplayElement> script(std::initializer_list<Row> rows)
{
    QList<ScreenplayElement> elements;
    qint64 id = 1;
    for (const Row& row : rows) {
        // The id advances for omitted rows too, so ids follow row position.
        ScreenplayElement element(id++, row.type, row.text);
        if (row.omitted)
            element.setOmitted(true);
        elements.append(element);
    }
    return elements;
}

} // namespace ScriptAssistTest

// GoogleTest finds this by argument-dependent lookup, hence the global namespace; a completion
// without a resulting type prints "none".
void PrintTo(const ScriptAssistCompletion& completion, std::ostream* out)
{
    *out << "{replacement \"" << completion.replacement.toStdString() << "\", suffix \""
         << completion.suffix.toStdString() << "\", type "
         << (completion.resultingType ? elementTypeName(*completion.resultingType).toStdString() : std::string("none"))
         << "}";
}
