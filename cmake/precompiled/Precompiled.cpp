// Compiled only to make the precompiled header that the areas, tests and benchmarks reuse.
