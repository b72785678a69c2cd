# The about box's animated picture, reloaded from the program folder.
list(APPEND ZV_RESOURCE_FILES yut.gif)
