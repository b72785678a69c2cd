# Receivables: the payment over several notes (logic and its dialog).
list(APPEND ZV_TEST_CORE_SOURCES test_cobranza.cpp)
list(APPEND ZV_TEST_CORE_UI_SOURCES test_pagonotas.cpp)
