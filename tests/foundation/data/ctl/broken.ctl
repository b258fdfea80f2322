# loads a good file first, then fails
$Include corpus\shared.ctl
before          1
$Section
