# Receivables window: adding and deleting movements (logic) and the window with its dialog.
list(APPEND ZV_BACKOFFICE_SOURCES movimientoscxc.cpp movimientoscxc.h)
list(APPEND ZV_BACKOFFICE_UI_SOURCES cobranza.cpp cobranza.h alcob.cpp alcob.h)
