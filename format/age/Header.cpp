#include "Header.h"

#include <algorithm>

#include "Broken.h"
#include "Primitives.h"
#include "crypto/Wipe.h"

namespace zanfo::age {
namespace {

constexpr std::size_t kColumns = 64;
// No header Zanfo reads comes near this; a longer one is refused before it
// can take memory.
constexpr std::size_t kLongestHeader = 64 * 1024;

}  // namespace

// One line of the header, without its LF (a CR is no part of the format).
std::string HeaderLine(const NextByte& next, std::string& all)
{
    std::string line;
    for (;;) {
        const int c = next();
        if (c < 0) Break(Failure::Header, all.empty() ? "the file is empty" : "the header ends before its MAC");
        all += char(c);
        if (all.size() > kLongestHeader) Break(Failure::Header, "the header is longer than any Zanfo reads");
        if (c == '\n') return line;
        line += char(c);
    }
}

Stanza ReadStanza(const NextByte& next, std::string& all, const std::string& line)
{
    Stanza stanza;
    for (std::size_t at = 3;;) {
        const std::size_t space = std::min(line.find(' ', at), line.size());
        std::string arg = line.substr(at, space - at);
        if (arg.empty()) Break(Failure::Header, "an empty argument in a stanza");
        for (const char c : arg)
            if (c < 0x21 || c > 0x7E) Break(Failure::Header, "a stanza argument with a character it may not hold");
        stanza.args.push_back(std::move(arg));
        if (space == line.size()) break;
        at = space + 1;
    }
    // The body: full lines of 64 columns, ended by a shorter one (empty too).
    std::string body;
    for (;;) {
        const std::string bodyLine = HeaderLine(next, all);
        if (bodyLine.size() > kColumns) Break(Failure::Header, "a stanza body line longer than 64 columns");
        if (!std::all_of(bodyLine.begin(), bodyLine.end(), Base64Character))
            Break(Failure::Header, "a stanza body that is not base64");
        body += bodyLine;
        if (bodyLine.size() < kColumns) break;
    }
    auto bytes = FromBase64(body, false);
    SecureZero(body.data(), body.size());  // a plugin's answer may be a file key
    if (!bytes) Break(Failure::Header, "a stanza body that is not canonical base64");
    stanza.body = std::move(*bytes);
    return stanza;
}


Header ReadHeader(Input& in)
{
    Header header;
    std::string& all = header.macked;
    const NextByte next = [&in] { return in.Get(); };
    const std::string version = HeaderLine(next, all);
    if (version != kVersion)
        Break(Failure::Header, version.starts_with(kVersionPrefix) ? "a version of the format Zanfo does not know"
                                                                   : "not an age file");
    for (;;) {
        const std::string line = HeaderLine(next, all);
        if (line.starts_with("-> ")) {
            header.stanzas.push_back(ReadStanza(next, all, line));
        } else if (line.starts_with("---")) {
            if (header.stanzas.empty()) Break(Failure::Header, "a header without a stanza");
            const auto mac = line.size() == 47 && line[3] == ' ' ? FromBase64(std::string_view(line).substr(4), false)
                                                                 : std::nullopt;
            if (!mac || mac->size() != 32) Break(Failure::Header, "a MAC line that is not one");
            std::copy(mac->begin(), mac->end(), header.mac.begin());
            all.resize(all.size() - line.size() - 1 + 3);  // the MAC covers "---" and not what follows
            return header;
        } else {
            Break(Failure::Header, "a header line that is neither a stanza nor the MAC");
        }
    }
}

std::string StanzaText(const Stanza& stanza)
{
    // Made in one piece of storage, with no copy left behind: a plugin is
    // sent file keys and PINs in stanzas.
    std::string body = ToBase64(stanza.body.data(), stanza.body.size());
    std::size_t size = 3 + body.size() + body.size() / kColumns + 1;
    for (const std::string& arg : stanza.args) size += arg.size() + 1;
    std::string text;
    text.reserve(size);
    text += "->";
    for (const std::string& arg : stanza.args) text.append(" ").append(arg);
    text += '\n';
    // The body in lines of 64 columns; a body that fills its last line
    // takes an empty one after it.
    for (std::size_t at = 0;; at += kColumns) {
        text.append(body, at, kColumns).append("\n");
        if (body.size() - at < kColumns) break;
    }
    SecureZero(body.data(), body.size());
    return text;
}

std::string HeaderText(const std::vector<Stanza>& stanzas)
{
    std::string text = std::string(kVersion) + "\n";
    for (const Stanza& stanza : stanzas) text += StanzaText(stanza);
    return text + "---";
}

std::array<std::uint8_t, 32> HeaderMac(const SecretBytes& fileKey, std::string_view macked)
{
    SecretBytes key(32);
    HkdfSha256(fileKey.data(), fileKey.size(), nullptr, 0, "header", key.data());
    std::array<std::uint8_t, 32> mac;
    HmacSha256(key.data(), macked, mac.data());
    return mac;
}

SecretBytes PayloadKey(const SecretBytes& fileKey, const std::uint8_t nonce[16])
{
    SecretBytes key(32);
    HkdfSha256(fileKey.data(), fileKey.size(), nonce, 16, "payload", key.data());
    return key;
}

}  // namespace zanfo::age
