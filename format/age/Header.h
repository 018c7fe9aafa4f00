#pragma once
// The header of an age file: the version line, the stanzas (each a line of
// arguments and a base64 body), and the MAC over all of it up to "---".
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Input.h"
#include "crypto/SecretBytes.h"

namespace zanfo::age {

struct Stanza {
    std::vector<std::string> args;  // the type first
    std::vector<std::uint8_t> body;
};

struct Header {
    std::vector<Stanza> stanzas;
    std::string macked;  // the header up to and with "---", which the MAC covers
    std::array<std::uint8_t, 32> mac{};
};

// Reads the header, through the MAC line. Raises Broken (Failure::Header).
Header ReadHeader(Input& in);

// The header's text for `stanzas`, up to and with "---" (the MAC follows).
std::string HeaderText(const std::vector<Stanza>& stanzas);

// One stanza's text: the line of its arguments, its body in lines of 64
// columns (age's plugins talk in stanzas too).
std::string StanzaText(const Stanza& stanza);

// One line of a header, without its LF, and the stanza whose first line
// ("-> ...") was `line`, its body read from `next` (a byte, or -1 at the end).
// `all` gathers what was read, no more than a header may hold. Raise Broken
// (Failure::Header).
using NextByte = std::function<int()>;
std::string HeaderLine(const NextByte& next, std::string& all);
Stanza ReadStanza(const NextByte& next, std::string& all, const std::string& line);

// The header's MAC under a 16-byte file key.
std::array<std::uint8_t, 32> HeaderMac(const SecretBytes& fileKey, std::string_view macked);

// The payload key of a file key and the payload's 16-byte nonce.
SecretBytes PayloadKey(const SecretBytes& fileKey, const std::uint8_t nonce[16]);

// The version line, and what every later version's begins with.
inline constexpr std::string_view kVersion = "age-encryption.org/v1";
inline constexpr std::string_view kVersionPrefix = "age-encryption.org/";

}  // namespace zanfo::age
