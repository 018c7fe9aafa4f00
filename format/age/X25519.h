#pragma once
// The public-key stanza: "-> X25519 SHARE", its body the file key sealed
// under a key both sides derive, one from a fresh ephemeral secret and the
// recipient's public key, the other from its secret key and the share.
#include <vector>

#include "Age.h"
#include "Header.h"
#include "Keys.h"
#include "crypto/SecretBytes.h"

namespace zanfo::age {

// The stanza that seals `fileKey` (16 bytes) for `recipient`.
Stanza WrapX25519(const Recipient& recipient, const SecretBytes& fileKey);

// The file key in one of the header's X25519 stanzas, opened with one of
// `identities`; every stanza is tried with every identity. NoMatch when none
// opens; raises Broken for a stanza that breaks the rules (its share not 32
// bytes in canonical base64, a body not 32 bytes, a share of small order).
// `which`, where given, is told the index of the identity that opened it.
Failure UnwrapX25519(const Header& header, const std::vector<Identity>& identities, SecretBytes& fileKey,
                     std::size_t* which = nullptr);

}  // namespace zanfo::age
