#pragma once

namespace xbase {

// How a table or one of its files is opened.
enum class Access
{
    ReadOnly,
    ReadWrite
};

} // namespace xbase
