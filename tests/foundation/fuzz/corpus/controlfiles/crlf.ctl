a 1
$Section S
  l (x,
"y, z",
w)
$EndOfSection
