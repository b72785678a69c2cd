# Sales: cancellation, joining and re-opening (database), the sales browser and the sales-to-charge
# and join dialogs (offscreen, PDF tickets).
list(APPEND ZV_TEST_TABLES_SOURCES test_ventas.cpp ventasprueba.h)
list(APPEND ZV_TEST_TABLES_UI_SOURCES test_ventasui.cpp ventasprueba.h)
