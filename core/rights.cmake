# Rights tree, rights files and their cipher; the rights tree widget and the menu walk.
list(APPEND ZV_CORE_SOURCES cifrado.cpp cifrado.h rightstree.cpp rightstree.h)
list(APPEND ZV_CORE_LIBS PkgConfig::NETTLE)
list(APPEND ZV_CORE_UI_SOURCES arbolderechos.cpp arbolderechos.h menuderechos.cpp menuderechos.h)
