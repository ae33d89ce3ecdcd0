#pragma once

// Result codes of the xBase engine: a small [[nodiscard]] status with a message, and a value-or-status result.
// Success is cheap (no allocation); a failure carries a code the caller can branch on and a message for logs
// and tests (never shown to the user as is).

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

namespace xbase {

enum class StatusCode
{
    Ok,
    NotFound,       // the file (table, memo or index) does not exist
    AlreadyExists,  // Create with overwrite protection on, and a file of that name exists
    Locked,         // another handle (this process or another) holds a conflicting lock on the table
    Corrupt,        // the file content is not a valid DBF / FPT / CDX (truncated, counts or pointers out of range)
    IndexOutOfDate, // the index disagrees with the records (for instance after a crash); Pack or a rebuild repairs
    Unsupported,    // a valid file using a feature this engine does not have (e.g. a tag expression it cannot evaluate)
    InvalidArgument, // bad field/tag definition, unknown field, a key text that is not a date for a date tag, ...
    NoRecord,        // the operation needs a current record and there is none
    ReadOnly,        // a write on a table opened read-only
    IoError,         // a read or write of the operating system failed
    DiskFull,        // a write failed for lack of space (ENOSPC, EDQUOT, EFBIG); what was stored before stays readable
    Damaged, // a memo that is whole in the file but does not open: altered, moved to another day, or of the wrong form
};

// The code of a failed system call's errno: DiskFull for lack of space, NotFound for a missing file, IoError
// otherwise.
inline StatusCode CodeOfErrno(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return StatusCode::DiskFull;
    case ENOENT:
        return StatusCode::NotFound;
    default:
        return StatusCode::IoError;
    }
}

class [[nodiscard]] Status
{
public:
    Status() = default; // success

    static Status Ok() { return {}; }
    static Status Error(StatusCode code, std::string message) { return Status(code, std::move(message)); }
    // A failure of each code, with its message.
    static Status NotFound(std::string message) { return Error(StatusCode::NotFound, std::move(message)); }
    static Status AlreadyExists(std::string message) { return Error(StatusCode::AlreadyExists, std::move(message)); }
    static Status Locked(std::string message) { return Error(StatusCode::Locked, std::move(message)); }
    static Status Corrupt(std::string message) { return Error(StatusCode::Corrupt, std::move(message)); }
    static Status IndexOutOfDate(std::string message) { return Error(StatusCode::IndexOutOfDate, std::move(message)); }
    static Status Unsupported(std::string message) { return Error(StatusCode::Unsupported, std::move(message)); }
    static Status InvalidArgument(std::string message)
    {
        return Error(StatusCode::InvalidArgument, std::move(message));
    }
    static Status NoRecord(std::string message) { return Error(StatusCode::NoRecord, std::move(message)); }
    static Status ReadOnly(std::string message) { return Error(StatusCode::ReadOnly, std::move(message)); }
    static Status IoError(std::string message) { return Error(StatusCode::IoError, std::move(message)); }
    static Status DiskFull(std::string message) { return Error(StatusCode::DiskFull, std::move(message)); }
    static Status Damaged(std::string message) { return Error(StatusCode::Damaged, std::move(message)); }

    bool ok() const { return m_code == StatusCode::Ok; }
    explicit operator bool() const { return ok(); }
    StatusCode code() const { return m_code; }
    // Empty on success; otherwise what failed and where, e.g. "diary.CDX: node 1536 key count 90 overflows node".
    const std::string& message() const { return m_message; }

private:
    Status(StatusCode code, std::string message) : m_code(code), m_message(std::move(message)) {}

    StatusCode m_code = StatusCode::Ok;
    std::string m_message;
};

// A value on success, a failed Status otherwise. value() / operator* must only be used when ok().
template <typename T> class [[nodiscard]] Result
{
public:
    Result(T value) : m_value(std::move(value)) {}         // NOLINT: implicit by design
    Result(Status status) : m_status(std::move(status)) {} // NOLINT: implicit by design; must be a failure

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const Status& status() const { return m_status; }
    StatusCode code() const { return m_status.code(); }
    const std::string& message() const { return m_status.message(); }

    T& value() & { return *m_value; }
    const T& value() const& { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    T& operator*() & { return *m_value; }
    const T& operator*() const& { return *m_value; }
    T* operator->() { return &*m_value; }
    const T* operator->() const { return &*m_value; }

private:
    std::optional<T> m_value;
    Status m_status;
};

} // namespace xbase
