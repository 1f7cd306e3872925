// The state every client test starts from.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "fixture.h"

#include "core/database.h"
#include "core/settingsfile.h"
#include "core/tlsmemory.h"

ClientFixture::ClientFixture(TestServer* server) {
    if (server != nullptr)
        server->reset();
    ClientSettings = TClientSettings{};
    SetBusyHandler({});
    // The servers seen to use TLS, for this test alone: ports come back in later tests.
    SetTlsMemoryFile(dir.file(QStringLiteral("tls-servers.ini")));
}

ClientFixture::~ClientFixture() {
    SetBusyHandler({});
    ClientSettings = TClientSettings{};
}
