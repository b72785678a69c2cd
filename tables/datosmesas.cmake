# The data of a table screen: its datasets and memory tables.
list(APPEND ZV_TABLES_SOURCES
    datosmesas.cpp datosmesas.h
)
