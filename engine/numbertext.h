#pragma once

#include <optional>
#include <string>
#include <string_view>

// Numbers as an author writes them into a settings file or onto a command line: the whole
// text is one decimal number, blanks around it aside. "90abc", "soon", "0x10", "nan" and
// "inf" are none, and "010" is ten, never octal eight.
std::optional<double> finiteNumber(std::string_view text);
// A whole decimal number in a long long's range; "5.0" and "1e9" are none.
std::optional<long long> wholeNumber(std::string_view text);

// The first of the values a settings file gives one name: inih joins a name given twice in a
// section with a line end, and the settings have always read the first.
std::string firstValue(const std::string& joined);
