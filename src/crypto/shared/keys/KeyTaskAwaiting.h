#pragma once

// Include first, before any Qt header, in a file that awaits a task whose std::expected answer holds a
// value that can be made from nullptr (QByteArray, std::shared_ptr): the key directory's key lookups,
// the key ring makers. The task's awaiter asserts its coroutine handle against nullptr; with GCC 12 that
// comparison finds the expected's own comparison through the handle's template arguments and stops the
// build ("depends on itself"). Release builds never evaluate the assertion; here it is not compiled.
#ifndef Q_ASSERT
#define Q_ASSERT(cond) static_cast<void>(0)
#endif
