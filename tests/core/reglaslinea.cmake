# Sale-line rules: promotions, line numbers, pricing, raw materials, line writes of an open sale.
list(APPEND ZV_TEST_CORE_SOURCES test_reglaslinea.cpp)
