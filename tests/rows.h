// What the tables of cases share: each row of a table has a name, which
// names its test and stands for the row in messages.

#pragma once

#include <ostream>
#include <string>

namespace rows {

// Found through a using-declaration in the namespace of each file's rows.
template <typename Row>
requires requires(const Row& row) { row.name; }
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

inline constexpr auto by_name = [](const auto& info) { return std::string(info.param.name); };

} // namespace rows
