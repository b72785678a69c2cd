# Time charging and rate-band splitting.
list(APPEND ZV_TEST_TABLES_SOURCES
    test_calculatiempo.cpp
    test_cortetiempo.cpp
)
list(APPEND ZV_TEST_TABLES_SOURCES test_serviciotiempo.cpp)
