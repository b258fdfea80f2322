# Duelmoor sounds and music: the sound events that "Sound\Play\" + name plays and the
# music pieces that "Sound\PlayMusic\" + name starts. Every file lies in the folder "audio".
# A sound event is the sample's file, optionally followed by ",VOL=" (0..100, default 75)
# and ",PAN=" (-100..100, default 0). A music piece has its file (".ogg" is a stream,
# anything else a module), whether it loops, the position a stream loops back to (LoopPos,
# ms) and its volume; no piece takes instruments from a library module (lib).
$Section Settings
  PreloadSamples  "ALL"
$EndOfSection
$Section SoundEvents
  # Signalled by the duel and the lobby
  Challenged        "challenged.wav"
  CardSacrificed    "sacrifice.wav"
  PrivateMsg        "message.wav,VOL=70"
  button6           "tab.wav,VOL=60"
  SpellCasted       "spell.wav"
  CreatureSummoned  "summon.wav"
  CreatureAttacks   "attack.wav"
  AbilityUsed       "ability.wav"
  # Damage by kind, death, healing and power
  AttackDamage      "hit.wav"
  SpellDamage       "zap.wav"
  EffectDamage      "blow.wav"
  CreatureDies      "death.wav"
  Healing           "heal.wav,VOL=70"
  PowerUp           "powerup.wav,VOL=70"
  PowerDown         "powerdown.wav,VOL=70"
  CardDrawn         "draw.wav,VOL=60"
  TurnStarts        "turn.wav,VOL=70"
  Refused           "refused.wav,VOL=70"
  Victory           "victory.wav,VOL=85"
  Defeat            "defeat.wav,VOL=85"
  # Buttons and windows
  ButtonClick       "click.wav,VOL=60"
  ButtonHover       "hover.wav,VOL=40"
  WindowOpen        "open.wav,VOL=60"
  WindowClose       "close.wav,VOL=60"
$EndOfSection
$Section Music
  $Section Menu
    file     "menu.xm"
    loop     ON
    LoopPos  0
    volume   75
  $EndOfSection
  $Section Combat1
    file     "combat1.xm"
    loop     ON
    LoopPos  0
    volume   75
  $EndOfSection
  $Section Combat2
    file     "combat2.xm"
    loop     ON
    LoopPos  0
    volume   75
  $EndOfSection
  $Section Combat3
    file     "combat3.xm"
    loop     ON
    LoopPos  0
    volume   75
  $EndOfSection
  $Section Combat4
    file     "combat4.xm"
    loop     ON
    LoopPos  0
    volume   75
  $EndOfSection
  $Section Win1
    file     "win1.xm"
    loop     ON
    LoopPos  0
    volume   75
  $EndOfSection
  $Section Win2
    file     "win2.xm"
    loop     ON
    LoopPos  0
    volume   75
  $EndOfSection
  $Section Win3
    file     "win3.xm"
    loop     ON
    LoopPos  0
    volume   75
  $EndOfSection
  # The plain names stand for the first piece of their kind; Final is the last league's win.
  $Section Combat
    file     "combat1.xm"
    loop     ON
    LoopPos  0
    volume   75
  $EndOfSection
  $Section Win
    file     "win1.xm"
    loop     ON
    LoopPos  0
    volume   75
  $EndOfSection
  $Section Final
    file     "win3.xm"
    loop     ON
    LoopPos  0
    volume   75
  $EndOfSection
$EndOfSection
