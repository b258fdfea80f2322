# Duelmoor settings
$Section Options
  showsplash    ON
  vidmode       -1
  refresh       0
  lowvidmem     OFF
  SoundVolume           75
  MusicVolume           75
$EndOfSection
UID     0
