# includes the shared file as well
$Include shared.ctl
name            "second"
