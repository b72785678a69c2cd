# Workbooks written by the tests themselves (libxlsxwriter; libzip empties formula results).
list(APPEND ZV_SUPPORT_SOURCES workbookwriter.cpp workbookwriter.h)
list(APPEND ZV_SUPPORT_LIBS PkgConfig::XLSXWRITER PkgConfig::LIBZIP Qt6::Core)
