// What the tables of cases share: each row of a table has a name, which
// names its test and stands for the row in messages.

#pragma once

#include <ostream>
#include <string>
#include <type_traits>

namespace rows {

// Found through a using-declaration in the namespace of each file's rows.
template <typename Row>
concept named_row = std::is_member_object_pointer_v<decltype(&Row::name)>;

template <named_row Row> void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

inline constexpr auto by_name = [](const auto& info) { return std::string(info.param.name); };

} // namespace rows
