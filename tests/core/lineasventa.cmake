# Sale lines added by many stations at once.
list(APPEND ZV_TEST_CORE_SOURCES test_lineasventa.cpp)
