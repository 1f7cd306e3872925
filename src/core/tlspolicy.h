// How a connection is encrypted: TLS whenever the server offers it, and never less than the
// server has given before.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/connector.h"
#include "core/dbparams.h"

// A connection to `params`' server, encrypted as what the client has seen of it demands
// (core/tlsmemory.h): the open handle. Throws DatabaseError when it cannot be made, or would be
// made with less than before, and what ConnectOnce throws.
st_mysql* ConnectWithTls(const TDbParams& params, ConnectionWaits& waits);
