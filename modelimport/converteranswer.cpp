/*
 * Turns a ConversionResult into lines of key, tab and value, and such lines back into a result.
 * Both functions must agree on the keys: read passes over a key it does not know.
 */
#include "modelimport/converteranswer.h"

#include <algorithm>
#include <sstream>

namespace converteranswer {

namespace {

// A line break inside a value would start a new line for read, so "a\nb" is sent as "a b".
std::string oneLine(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    return text;
}

} // namespace

std::string written(const ConversionResult& result)
{
    std::string text = "converted\t" + std::string(result.converted ? "1" : "0") + "\n";
    text += "report\t" + oneLine(result.report) + "\n";
    if (!result.fault.empty()) {
        text += "fault\t" + oneLine(result.fault) + "\n";
    }
    text += "bones\t" + std::to_string(result.bones) + "\n";
    for (const std::string& companion : result.companions) {
        text += "companion\t" + oneLine(companion) + "\n";
    }
    return text;
}

std::optional<ConversionResult> read(const std::string& text)
{
    ConversionResult result;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t tab = line.find('\t');
        // Only the first tab separates; a line without one is skipped.
        if (tab == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, tab);
        const std::string value = line.substr(tab + 1);
        if (key == "converted") {
            result.converted = value == "1";
        } else if (key == "report") {
            result.report = value;
        } else if (key == "fault") {
            result.fault = value;
        } else if (key == "bones") {
            // strtoul gives 0 when the value does not start with a number.
            result.bones = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
        } else if (key == "companion") {
            result.companions.push_back(value);
        }
    }
    // An empty report counts the same as a missing one.
    if (result.report.empty()) {
        return std::nullopt;
    }
    return result;
}

} // namespace converteranswer
