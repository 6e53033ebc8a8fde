/*
 * Widens a scalar to a value, keeping the held type: qint64(5) stays a qint64.
 */
#include "automerge/AutomergeValue.h"

AutomergeValue automergeValue(const AutomergeScalar& scalar)
{
    return std::visit([](const auto& value) -> AutomergeValue { return value; }, scalar);
}
