#pragma once

// A seam for tests: make the engine's writes fail as on a full disk or a killed process. Every write of the
// engine goes through one function (File::Write); the write that would pass the budget stores only its part
// before the last 4096-byte page boundary of the file within the budget (the kernel cuts a write short only
// between pages) and fails with ENOSPC, and so does every later write until ClearWriteFailure().

#include <cstdint>

namespace xbase::fault {

// Lets `bytes` more bytes be written, then fails every write.
void FailWritesAfter(std::int64_t bytes);
// Back to normal writes.
void ClearWriteFailure();
// Bytes written through the engine since the process started (to size budgets in tests).
std::int64_t BytesWritten();

} // namespace xbase::fault
