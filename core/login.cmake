# Passwords, the login and the supervisor authorization.
list(APPEND ZV_CORE_SOURCES password.cpp password.h)
list(APPEND ZV_CORE_LIBS PkgConfig::SODIUM)
