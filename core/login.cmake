# Passwords, the login and the supervisor authorization.
list(APPEND ZV_CORE_SOURCES password.cpp password.h)
list(APPEND ZV_CORE_LIBS PkgConfig::SODIUM)
list(APPEND ZV_CORE_SOURCES login.cpp login.h)
list(APPEND ZV_CORE_UI_SOURCES
    acceso.cpp acceso.h acceso.ui acceso_p.cpp acceso_p.h
    accusu.cpp accusu.h accusu.ui)
