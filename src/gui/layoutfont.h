// The face the windows are laid out in, and the faces that stand in for it where it is missing.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The layouts name Tahoma, 8 pt: a scalable face that every Windows since 2000 has (its
// dialogs' own "MS Shell Dlg 2") and that Wine brings with its fonts, so that texts grow with
// the display scale instead of jumping between the sizes of a bitmap face like MS Sans Serif.
// Where Tahoma is missing (Linux), the closest faces the system has stand in. To be called
// before the first window is made.
void SubstituteLayoutFont();
