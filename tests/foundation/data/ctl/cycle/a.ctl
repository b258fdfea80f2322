$Include b.ctl
x               1
