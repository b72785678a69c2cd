# Shutting a test database down and bringing it back (gfix).
list(APPEND ZV_SUPPORT_SOURCES gfix.cpp gfix.h)
