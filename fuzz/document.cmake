qdr_add_fuzzer(fuzz_document SOURCES fuzz_document.cpp LIBS document)
