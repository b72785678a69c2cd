# The cash, receivables and catalog list reports: their rows and sums read back from the PDF,
# the .xlsx export, the filter dialogs and the catalog window's "Imprimir".
list(APPEND ZV_TEST_BACKOFFICE_UI_SOURCES fixturereportesmas.cpp fixturereportesmas.h test_reportesmas.cpp
    test_freportesmas.cpp test_reportescatalogos.cpp)
# The .xlsx export is read back from its zip (linked once the program exists).
cmake_language(DEFER CALL target_link_libraries test_backoffice_ui PRIVATE PkgConfig::LIBZIP)
