$Include a.ctl
y               2
