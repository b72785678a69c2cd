# Products looked up by the bar code a reader typed.
list(APPEND ZV_CORE_SOURCES codigobarras.cpp codigobarras.h)
