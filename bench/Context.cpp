// The run's context, in the console header and the JSON alike: the processor, its
// caches, and what the fills chose on it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "Machine.h"
#include "display/PixelWords.h"

namespace {

const bool kNamed = [] {
    benchmark::AddCustomContext("cpu_model", ProcessorName());
    benchmark::AddCustomContext("features", ProcessorFeatures());
    benchmark::AddCustomContext("l1d", CacheGeometry(1, "Data"));
    benchmark::AddCustomContext("l2", CacheGeometry(2, "Unified"));
    const std::size_t stringFrom = StringFillFrom();
    benchmark::AddCustomContext("rep_stosd_from_words",
                                stringFrom == SIZE_MAX ? "never" : std::to_string(stringFrom));
    benchmark::AddCustomContext("column_stores_at_640",
                                std::to_string(ColumnStores(640 * sizeof(CColor))));
    return true;
}();

} // namespace
