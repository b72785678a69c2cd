# The rights list the template "AccUsu.Elt" is made from.
list(APPEND ZV_RESOURCE_FILES derechos.txt)
