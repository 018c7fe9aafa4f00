#pragma once
// The passphrase stanza: "-> scrypt SALT LOG2N", its body the file key sealed
// under scrypt(passphrase, label + salt). The derivation takes about a second
// and 256 MiB at the work factor written; it runs where the caller can stop
// waiting for it.
#include <string_view>

#include "Age.h"
#include "Header.h"
#include "crypto/SecretBytes.h"
#include "format/Pipeline.h"

namespace zanfo::age {

// The stanza that seals `fileKey` (16 bytes) under `passphrase`, with a fresh salt.
Stanza WrapScrypt(std::string_view passphrase, const SecretBytes& fileKey, int workFactor, const RunOptions& options);

// The file key in the header's scrypt stanza, opened with `passphrase`.
// NoMatch when there is none or the passphrase does not open it; raises
// Broken for a stanza that breaks the rules (one not alone in the header
// among them) and Cancelled when the run is cancelled meanwhile.
Failure UnwrapScrypt(const Header& header, std::string_view passphrase, SecretBytes& fileKey, const RunOptions& options);

}  // namespace zanfo::age
