Korvex parameters version 2
#DParam
#DIncond
x0 0.5
v0 1
