﻿#Se c
m ("""