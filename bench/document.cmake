qdr_add_bench(document_bench SOURCES DocumentBench.cpp LIBS document)
