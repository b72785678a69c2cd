# The catalogs: their rules and writes, the catalog window and its dialogs.
list(APPEND ZV_BACKOFFICE_SOURCES catalogos.cpp catalogos.h registroscatalogos.cpp registroscatalogos.h)
list(APPEND ZV_BACKOFFICE_UI_SOURCES fcatalogos.cpp fcatalogos.h camposcatalogo.cpp camposcatalogo.h
    dialogoarduino.cpp dialogoarduino.h dialogocliente.cpp dialogocliente.h dialogoformapago.cpp dialogoformapago.h
    dialogomateria.cpp dialogomateria.h dialogopersona.cpp dialogopersona.h dialogopreciohora.cpp dialogopreciohora.h
    dialogoproducto.cpp dialogoproducto.h dialogopromocion.cpp dialogopromocion.h dialogosainsmart.cpp dialogosainsmart.h
    dialogowifi.cpp dialogowifi.h)
