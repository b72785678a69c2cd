# Products looked up by bar code.
list(APPEND ZV_TEST_CORE_SOURCES test_codigobarras.cpp)
