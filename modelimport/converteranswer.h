#pragma once

#include "modelimport/modelconverter.h"

#include <optional>
#include <string>

// What quillmoor-convert hands back: one "key<TAB>value" line each (converted, report,
// fault, bones, and a companion line per companion). A line of a report never holds a
// line break, so the form needs no escaping.
namespace converteranswer {

std::string written(const ConversionResult& result);
// Nothing when there is no report line (the helper died before answering).
std::optional<ConversionResult> read(const std::string& text);

} // namespace converteranswer
