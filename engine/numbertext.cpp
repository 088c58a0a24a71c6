#include "engine/numbertext.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace {

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view Blanks = " \t\r\n";
    const auto first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// from_chars takes no plus sign; an author may write one.
std::string_view withoutSign(std::string_view text, bool& negative)
{
    negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        text.remove_prefix(1);
    }
    return text;
}

} // namespace

std::optional<double> finiteNumber(std::string_view text)
{
    bool negative = false;
    const std::string_view digits = withoutSign(trimmed(text), negative);
    // Spelled-out infinities and NaNs are no one's number; a second sign is not one either.
    if (digits.empty() || !(std::isdigit(static_cast<unsigned char>(digits.front())) || digits.front() == '.')) {
        return std::nullopt;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (end != digits.data() + digits.size() || (error != std::errc() && error != std::errc::result_out_of_range)) {
        return std::nullopt;
    }
    if (error == std::errc::result_out_of_range) {
        // Too small a magnitude is taken as near as a double comes (it is what a range then
        // refuses); too large a one is no number at all.
        value = std::strtod(std::string(digits).c_str(), nullptr);
    }
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<long long> wholeNumber(std::string_view text)
{
    bool negative = false;
    const std::string_view digits = withoutSign(trimmed(text), negative);
    if (digits.empty() || !std::isdigit(static_cast<unsigned char>(digits.front()))) {
        return std::nullopt;
    }
    unsigned long long magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    constexpr unsigned long long Largest = 9223372036854775807ULL;
    if (end != digits.data() + digits.size() || error != std::errc() || magnitude > Largest + (negative ? 1 : 0)) {
        return std::nullopt;
    }
    return negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
}

std::string firstValue(const std::string& joined)
{
    return joined.substr(0, joined.find('\n'));
}
