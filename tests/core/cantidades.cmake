# The check of typed quantities.
list(APPEND ZV_TEST_CORE_SOURCES test_cantidades.cpp)
