// libFuzzer target: any bytes as a settings file must read without a crash or an undefined step.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/apperror.h"
#include "core/settingsfile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray content =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TClientSettings settings;
    try {
        ParseSettings(content, settings);
        // What was read must write back and read again to the same record.
        TClientSettings again;
        ParseSettings(FormatSettings(settings), again);
        if (again.Interval != settings.Interval || again.Notify != settings.Notify)
            __builtin_trap();
    } catch (const InOutError& e) {
        if (e.code() != InOutError::InvalidNumericInput)
            __builtin_trap();
    }
    return 0;
}
