# What the database fixtures share: login, scratch folder, the run's template databases.
list(APPEND ZV_SUPPORT_SOURCES testserver.cpp testserver.h)
list(APPEND ZV_SUPPORT_LIBS Firebird::fbclient)
