# The catalogs: rules and writes against the databases; the window and its dialogs.
list(APPEND ZV_TEST_BACKOFFICE_SOURCES test_catalogos.cpp test_registroscatalogos.cpp)
list(APPEND ZV_TEST_BACKOFFICE_UI_SOURCES test_fcatalogos.cpp)
