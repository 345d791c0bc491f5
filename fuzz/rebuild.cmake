qdr_add_fuzzer(fuzz_rebuild SOURCES fuzz_rebuild.cpp LIBS package)
