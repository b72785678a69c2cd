# Time charging and rate-band splitting.
list(APPEND ZV_TABLES_SOURCES
    calculatiempo.cpp calculatiempo.h
    cortetiempo.cpp cortetiempo.h
    bandasprecio.cpp bandasprecio.h
    serviciotiempo.cpp serviciotiempo.h
)
