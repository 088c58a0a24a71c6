#pragma once

#include <cstddef>

// Number of global operator new calls in this process so far. Benchmarks read it
// around their loop to show that the measured code allocates nothing.
std::size_t allocationCount();
