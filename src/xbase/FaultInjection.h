#pragma once

// A seam for tests: make the engine's writes fail as on a full disk or a killed process. Every write of the
// engine goes through one function (File::Write); once the budget is used up, that write stores only what
// is left of the budget and fails with ENOSPC, and so does every later write until ClearWriteFailure().

#include <cstdint>

namespace xbase::testing {

// Lets `bytes` more bytes be written, then fails every write.
void FailWritesAfter(std::int64_t bytes);
// Back to normal writes.
void ClearWriteFailure();
// Bytes written through the engine since the process started (to size budgets in tests).
std::int64_t BytesWritten();

} // namespace xbase::testing
