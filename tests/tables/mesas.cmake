# The billiard-table screen: its actions against the database, and the window (offscreen).
list(APPEND ZV_TEST_TABLES_SOURCES test_accionesmesas.cpp mesaspantalla.h)
list(APPEND ZV_TEST_TABLES_UI_SOURCES test_mesas.cpp test_mesasbar.cpp mesaspantalla.h)
