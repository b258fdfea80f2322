# A control file with every kind of item, in the form the game writes it
; a semicolon comment, then an empty line

$Include shared.ctl
title           "The Duel of ""Moor"""
padded          "  blanks kept  "
path    "C:\Games\Duelmoor"
volume          75
negative        -2147483648
ratio           1.500000
huge    1.23456789015e+10
tiny    -0.250000
on      ON
off     OFF
$Section Options
  showsplash    ON
  # an indented comment
  $Section Video
    mode        4
    names       (fullscreen,     "run in window","a,b",  """quoted",     x,      "")
  $EndOfSection
  long          (alpha,  beta,   gamma,  delta,  epsilon,zeta,   eta,    theta,
                 iota,   kappa,  lambda, mu,     nu,     xi,     omicron,pi,
                 rho,    sigma,  tau)
  wide          (a-rather-long-item-to-push-the-first-line-past-the-limit,       b,
                 c,      another-quite-long-item-at-the-end)
$EndOfSection
empty           ()
$Section Deep Section
  $Section Deeper
    last        "end"
  $EndOfSection
$EndOfSection
