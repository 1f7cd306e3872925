// The state every client test starts from.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "fixture.h"

#include "core/dbchannel.h"
#include "core/settingsfile.h"
#include "core/tlsmemory.h"

#include <QTest>

ClientFixture::ClientFixture(TestServer* server) {
    if (server != nullptr)
        server->reset();
    ClientSettings = TClientSettings{};
    // The servers seen to use TLS, for this test alone: ports come back in later tests.
    SetTlsMemoryFile(dir.file(QStringLiteral("tls-servers.ini")));
}

ClientFixture::~ClientFixture() {
    // An operation of the test's windows that is still on its way ends before the next test.
    if (!QTest::qWaitFor([] { return RunningOperations() == 0; }, 60000))
        qWarning("%d operations still running after the test", RunningOperations());
    ClientSettings = TClientSettings{};
}
