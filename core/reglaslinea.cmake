# Sale-line rules shared by the table service and the stock windows: promotions, line numbers,
# stock rows, raw-material exits and returns, line pricing, and the line writes that check the sale.
list(APPEND ZV_CORE_SOURCES reglaslinea.cpp reglaslinea.h)
