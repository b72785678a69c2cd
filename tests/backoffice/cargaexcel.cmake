# Loading products from a workbook.
list(APPEND ZV_TEST_BACKOFFICE_SOURCES test_importacionproductos.cpp)
list(APPEND ZV_TEST_BACKOFFICE_UI_SOURCES test_cargaexcel.cpp)
