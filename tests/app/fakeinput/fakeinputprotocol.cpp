// The fake-input interface's descriptions as wayland-scanner writes them, built as C++ after
// the header, whose declarations give them C linkage.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "fake-input-client-protocol.h"

#include "fake-input-protocol.c" // NOLINT(bugprone-suspicious-include)
