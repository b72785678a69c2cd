# The express sale: its writes against the database, and the window (offscreen, real key events).
list(APPEND ZV_TEST_TABLES_SOURCES test_ventaexpress.cpp mesaspantalla.h)
list(APPEND ZV_TEST_TABLES_UI_SOURCES test_vtaexpress.cpp mesaspantalla.h)
