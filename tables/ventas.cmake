# Sales: cancellation with its returns, joining sales to charge, re-opening one as an order; the
# sales browser, the sales-to-charge window and the join dialog.
list(APPEND ZV_TABLES_SOURCES ventas.cpp ventas.h)
list(APPEND ZV_TABLES_UI_SOURCES fventas.cpp fventas.h vtascobro.cpp vtascobro.h)
