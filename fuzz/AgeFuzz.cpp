// libFuzzer target: any bytes as a file of the modern format, binary or
// armored, opened with the file key of the published vectors and with their
// X25519 secret key (the header, the public-key stanzas, the armor and the
// payload are all read; scrypt is not run on every input), read as the
// text of a public and of a secret key (age's own, and a plugin's, whose
// name must never be a path), as a plugin's answer (its stanzas), and as a
// window's list of people (a name and a key a line).
// Besides not crashing: a file that fails gives out nothing it had not
// verified (so a payload failure is the only one with plain text out), and
// the input protected and opened again is itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "format/age/Age.h"
#include "format/age/Broken.h"
#include "format/age/Header.h"
#include "format/age/Keys.h"
#include "format/age/Plugin.h"
#include "jobs/People.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file(reinterpret_cast<const char*>(data), size);
    const zanfo::age::FileKey key = {'Y', 'E', 'L', 'L', 'O', 'W', ' ', 'S', 'U', 'B', 'M', 'A', 'R', 'I', 'N', 'E'};
    {
        zanfo::MemorySource source(file);
        zanfo::MemorySink sink;
        const zanfo::age::Outcome outcome = zanfo::age::DecryptWithFileKey(key, source, sink);
        if (outcome.failure != zanfo::age::Failure::None && outcome.failure != zanfo::age::Failure::Payload &&
            !sink.Bytes().empty())
            std::abort();
    }
    std::string why;
    static const std::vector<zanfo::age::Identity> identities = [] {
        std::string unused;
        std::vector<zanfo::age::Identity> keys;
        keys.push_back(*zanfo::age::ParseIdentity(
            "AGE-SECRET-KEY-1EGTZVFFV20835NWYV6270LXYVK2VKNX2MMDKWYKLMGR48UAWX40Q2P2LM0", unused));
        return keys;
    }();
    {
        zanfo::MemorySource source(file);
        zanfo::MemorySink sink;
        const zanfo::age::Outcome outcome = zanfo::age::DecryptWith(identities, source, sink);
        if (outcome.failure != zanfo::age::Failure::None && outcome.failure != zanfo::age::Failure::Payload &&
            !sink.Bytes().empty())
            std::abort();
    }
    if (const auto recipient = zanfo::age::ParseRecipient(file, why)) {
        if (zanfo::age::RecipientText(*recipient).size() != 62) std::abort();
    }
    (void)zanfo::age::ParseIdentity(file, why);
    for (const auto& name : {zanfo::age::PluginOfRecipient(file, why), zanfo::age::PluginOfIdentity(file, why)})
        if (name && (name->empty() || name->find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-_.+") != std::string::npos))
            std::abort();
    {
        // A plugin's answers, stanza after stanza, as its conversation reads them.
        std::size_t at = 0;
        const zanfo::age::NextByte next = [&]() -> int { return at < file.size() ? std::uint8_t(file[at++]) : -1; };
        try {
            for (;;) {
                std::string all;
                const std::string line = zanfo::age::HeaderLine(next, all);
                if (!line.starts_with("-> ")) break;
                const zanfo::age::Stanza stanza = zanfo::age::ReadStanza(next, all, line);
                if (stanza.args.empty() || all.size() > 64 * 1024) std::abort();
            }
        } catch (const zanfo::age::Broken&) {
        }
    }
    {
        // A list of people: each one counted once, with a name to show, or
        // the first line that is none stopped with why.
        const zanfo::jobs::People people = zanfo::jobs::ReadPeople(file);
        std::size_t keys = people.keys.size();
        for (const auto& [name, texts] : people.plugins) keys += texts.size();
        if (keys != people.shown.size() || (people.badLine && people.why == zanfo::NoteCount)) std::abort();
        for (const std::string& shown : people.shown)
            if (shown.empty()) std::abort();
    }
    {
        // What is protected for the key opens with it again.
        zanfo::MemorySource plain(file);
        zanfo::MemorySink sealed;
        zanfo::age::EncryptFor({identities[0].PublicKey()}, plain, sealed);
        zanfo::MemorySource back(sealed.Bytes());
        zanfo::MemorySink opened;
        if (zanfo::age::DecryptWith(identities, back, opened).failure != zanfo::age::Failure::None ||
            opened.Bytes() != file)
            std::abort();
    }
    zanfo::MemorySource plain(file);
    zanfo::MemorySink sealed;
    zanfo::age::Encrypt("pw", plain, sealed, 1);
    zanfo::MemorySource back(sealed.Bytes());
    zanfo::MemorySink opened;
    if (zanfo::age::Decrypt("pw", back, opened).failure != zanfo::age::Failure::None || opened.Bytes() != file)
        std::abort();
    return 0;
}
