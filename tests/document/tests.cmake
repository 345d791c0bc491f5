qdr_add_test(document_tests
  SOURCES
    document/EngineRun.cpp
    document/Reference.cpp
    document/DifferentialTest.cpp
    document/ScanMarkersTest.cpp
    document/ExtractItemsTest.cpp
    document/FormattingTest.cpp
    document/WriteHtmlTest.cpp
    document/HostileInputTest.cpp
    document/PageRulesTest.cpp
    document/CorpusTest.cpp
  LIBS document PkgConfig::MINIZIP)
# Replaces the global allocation functions: a program of its own.
qdr_add_test(document_alloc_tests
  SOURCES
    document/AllocFailureTest.cpp
    document/FailingAllocator.cpp
    document/EngineRun.cpp
    document/Reference.cpp
  LIBS document)
