# another file of the same name
speed           7
