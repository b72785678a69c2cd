# The catalogs: their rules and writes, the catalog window and its dialogs.
list(APPEND ZV_BACKOFFICE_SOURCES catalogos.cpp catalogos.h)
list(APPEND ZV_BACKOFFICE_UI_SOURCES fcatalogos.cpp fcatalogos.h dialogoscatalogos.cpp dialogoscatalogos.h)
