// The state every client test starts from.
#include "fixture.h"

#include "core/database.h"
#include "core/settingsfile.h"

ClientFixture::ClientFixture(TestServer* server) {
    if (server != nullptr)
        server->reset();
    ClientSettings = TClientSettings{};
    SetBusyHandler({});
}

ClientFixture::~ClientFixture() {
    SetBusyHandler({});
    ClientSettings = TClientSettings{};
}
