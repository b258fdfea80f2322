# messy input: tabs, odd spacing, a list over three lines
vidmode 2
ratio	2.0
quoted "2"
flag on
Two words  here
$Section   Options   
	  Speed   -5
  $section Inner
list (alpha,
"beta, gamma",
delta)
  $EndOfSection
	empty ()
	blank ( )
$EndOfSection
$SectionX Other
  trail (a,)
$EndOfSection
$EndOfSection
nameonly
  ;semicolon comment
   
big 3000000000
