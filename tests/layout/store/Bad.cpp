// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Good.h"

#include "shell/Spine.h"
