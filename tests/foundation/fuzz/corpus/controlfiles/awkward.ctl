k "a""b"
l ("",""""," x ",a	b)
f 1e308
g 12345678901234567890
$Include missing.ctl
