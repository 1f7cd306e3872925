// The state every client test starts from.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "recorders.h"
#include "scratch.h"
#include "testserver.h"

// A fresh working folder (where the settings file lives), recording message boxes, the
// settings at their start values, no busy handler and, when a server is given, an empty board.
// Everything goes back when it ends.
class ClientFixture {
  public:
    explicit ClientFixture(TestServer* server = nullptr);
    ~ClientFixture();
    ClientFixture(const ClientFixture&) = delete;
    ClientFixture& operator=(const ClientFixture&) = delete;

    ScratchDir dir;
    RecordingMessages boxes;
};
