# The express sale: its writes without widgets, and the window of both table screens.
list(APPEND ZV_TABLES_SOURCES ventaexpress.cpp ventaexpress.h)
list(APPEND ZV_TABLES_UI_SOURCES vtaexpress.cpp vtaexpress.h)
