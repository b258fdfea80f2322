# Duelmoor settings: the defaults a new player starts with. The game keeps its own copy
# in the user folder and writes the launcher's choices, the volumes and the
# installation id there.
$Section Options
  # show the launcher window at start (ON or OFF)
  showsplash    ON
  # video mode: 0 and 1 full screen, 2 and 3 the whole desktop (centred or stretched),
  # 4 a window, 5 the desktop mode, 6 shrunk to fit; -1 not chosen yet (a window)
  vidmode       -1
  # the launcher's refresh-rate item: 0 the default rate, then 60, 70, 75, 85, 100, 120 Hz
  refresh       0
  # use less video memory
  lowvidmem     OFF
  # volumes of sounds and music, 0 to 100
  SoundVolume           75
  MusicVolume           75
$EndOfSection
# the installation id; 0 until the first start makes one
UID     0
