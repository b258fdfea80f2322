# shared by several files
colour          "$FF202020"
speed           3
