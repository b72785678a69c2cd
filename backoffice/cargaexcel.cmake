# Loading products from a workbook: the import (logic) and its dialog.
list(APPEND ZV_BACKOFFICE_SOURCES importacionproductos.cpp importacionproductos.h)
list(APPEND ZV_BACKOFFICE_LIBS zv_xlsx)
list(APPEND ZV_BACKOFFICE_UI_SOURCES cargaexcel.cpp cargaexcel.h cargaexcel.ui)
