# The pair of test databases built from schema/.
list(APPEND ZV_SUPPORT_SOURCES testdatabases.cpp testdatabases.h)
list(APPEND ZV_SUPPORT_LIBS zv_dbcreate)
