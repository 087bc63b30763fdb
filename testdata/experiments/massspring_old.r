Korvex run specifications version 2
2
start time 0
finish time 10
#Tstep 0.01
#Tcomint 0 0.1
