# Dataset key routines.
list(APPEND ZV_TEST_CORE_SOURCES test_llaves.cpp)
