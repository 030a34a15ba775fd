#pragma once

#include <string>

// The processor a benchmark runs on and its caches, as the kernel describes them, so that
// every figure comes with the CPU it was measured on: a choice tuned on one CPU must not
// lose on another.

// "AMD EPYC (family 26, model 2)": the model name, and the family and model numbers
// where the processor has them.
std::string ProcessorName();

// Those of AVX, AVX2, AVX-512F, ERMS and FSRM that the processor has, the features the
// fills choose by: "avx avx2 avx512f erms fsrm".
std::string ProcessorFeatures();

// "48K, 12-way, 64 sets of 64-byte lines": the cache of this level and type ("Data",
// "Unified") of the CPU the calling thread runs on.
std::string CacheGeometry(int level, const std::string& type);
