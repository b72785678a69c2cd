# Receivables: movement kinds, the payment of several notes (logic) and its dialog, shared by the
# receivables window and the table screens.
list(APPEND ZV_CORE_SOURCES cobranza.cpp cobranza.h)
list(APPEND ZV_CORE_UI_SOURCES pagonotas.cpp pagonotas.h)
list(APPEND ZV_CORE_UI_LIBS zv_input)
