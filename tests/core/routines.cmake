# Text, number and money routines.
list(APPEND ZV_TEST_CORE_SOURCES test_rutinas.cpp)
