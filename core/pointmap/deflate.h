#pragma once

// Raw DEFLATE decoding of one archive entry.

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace tmsl::Deflate {

// The output of compressed, which must come to exactly outputSize bytes and use up the input
// exactly; empty on any refusal. Memory: the output buffer of outputSize bytes and nothing else
// that grows with the input.
std::optional<QByteArray> inflate(QByteArrayView compressed, qsizetype outputSize);

} // namespace tmsl::Deflate
