/*
 * Reads key files into a KeyFile and writes new ones. ReadKeyFile reads the file through
 * ReadSecretFile, capped at kKeyFileLimit. When its first bytes look like age output, it asks for
 * a passphrase and decrypts the file into wiped storage through SecretSource and SecretSink, then
 * parses the plain text line by line. Keys are gathered in a local KeyFile and added to the
 * caller's only when the whole file parsed and held a key, so a failing file adds nothing but its
 * othersMayRead flag. WriteNewKeyFile generates an identity and writes a commented head and the
 * secret through SafeOutput, never over an existing name.
 */
#include "KeyFile.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string_view>

#include "base/IoError.h"
#include "files/Platform.h"
#include "files/SafeOutput.h"
#include "format/Stream.h"
#include "format/age/Age.h"
#include "format/age/Plugin.h"

namespace zanfo::jobs {
namespace {

// Bytes in storage that is wiped, read as a source.
class SecretSource final : public ByteSource {
public:
    explicit SecretSource(const SecretBytes& bytes) : bytes_(bytes) {}
    std::size_t Read(std::uint8_t* buffer, std::size_t count) override
    {
        // at_ never passes the size, so n reaches 0 at the end: 100 bytes read 64 at a time give
        // 64, then 36, then 0.
        const std::size_t n = std::min(count, bytes_.size() - at_);
        if (n) std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return n;
    }

private:
    const SecretBytes& bytes_;
    std::size_t at_ = 0;
};

// A sink into storage that is wiped, of a size fixed beforehand.
class SecretSink final : public ByteSink {
public:
    explicit SecretSink(std::size_t capacity) : bytes_(capacity) {}
    std::size_t Write(const std::uint8_t* data, std::size_t count) override
    {
        // Bytes past the capacity are dropped and the short count returned.
        const std::size_t n = std::min(count, bytes_.size() - size_);
        if (n) std::memcpy(bytes_.data() + size_, data, n);
        size_ += n;
        return n;
    }
    // What was written, as bytes of their own (these are wiped when the sink goes).
    SecretBytes Taken() const
    {
        // Only the written prefix is copied, not the unused capacity.
        SecretBytes out(size_);
        if (size_) std::memcpy(out.data(), bytes_.data(), size_);
        return out;
    }

private:
    SecretBytes bytes_;
    std::size_t size_ = 0;
};

KeyFileProblem Problem(KeyFileProblem::Kind kind)
{
    KeyFileProblem problem;
    problem.kind = kind;
    return problem;
}

// A blank or whitespace-only line is skipped, as is one whose first non-space, non-tab character
// is '#', such as "  # note".
bool Skipped(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    return first == std::string_view::npos || line[first] == '#';
}

}  // namespace

KeyFileProblem ReadKeyFile(const std::string& path, const std::function<bool(PasswordText& passphrase)>& passphrase,
                           KeyFile& into)
{
    using K = KeyFileProblem::Kind;
    KeyFileProblem problem;
    SecretBytes bytes;
    bool othersMayRead = false;
    if (const int error = ReadSecretFile(path, kKeyFileLimit, bytes, othersMayRead, problem.refusal)) {
        problem.kind = K::Unreadable;
        problem.error = error;
        return problem;
    }
    into.othersMayRead = into.othersMayRead || othersMayRead;
    // Only the first 64 bytes, or fewer in a shorter file, are tested for the age header.
    const std::string_view head(reinterpret_cast<const char*>(bytes.data()), std::min<std::size_t>(bytes.size(), 64));
    if (age::LooksLikeAge(head)) {
        // A key file protected with a passphrase: its plain text is never larger.
        PasswordText typed;
        if (!passphrase(typed)) return Problem(K::NoPassphrase);
        SecretSource in(bytes);
        SecretSink out(bytes.size());
        const age::Outcome opened = age::Decrypt(typed.View(), in, out);
        // A failed match means the wrong passphrase; any other failure is damage, with the
        // decoder's reason.
        if (opened.failure == age::Failure::NoMatch) return Problem(K::WrongPassphrase);
        if (opened.failure != age::Failure::None) {
            problem.kind = K::Damaged;
            problem.reason = opened.reason;
            return problem;
        }
        // The plain text replaces the protected bytes, so the parsing below sees the same text
        // either way.
        bytes = out.Taken();
    }
    KeyFile found;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Skipped lines are counted too, so problem.line is the 1-based line of the plain text.
    for (std::size_t number = 1; !text.empty(); ++number) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without '\n' takes the rest. After a trailing '\n' the text is empty, so no
        // extra empty line is read.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Handles CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (Skipped(line)) continue;
        std::string why;
        // Plugin lines are kept verbatim as secret bytes under their plugin's name and are not
        // parsed here.
        if (const auto name = age::PluginOfIdentity(line, why)) {
            SecretBytes key(line.size());
            std::memcpy(key.data(), line.data(), line.size());
            found.plugins[*name].push_back(std::move(key));
            continue;
        }
        auto identity = age::ParseIdentity(line, why);
        // The first line that is no key ends the read; keys from earlier lines are dropped with
        // the local KeyFile.
        if (!identity) {
            problem.kind = K::NotAKey;
            problem.reason = why;
            problem.line = number;
            return problem;
        }
        found.identities.push_back(std::move(*identity));
    }
    // A file of comments and blank lines alone gives NoKey.
    if (found.identities.empty() && found.plugins.empty()) return Problem(K::NoKey);
    for (age::Identity& identity : found.identities) into.identities.push_back(std::move(identity));
    for (auto& [name, keys] : found.plugins)
        for (SecretBytes& key : keys) into.plugins[name].push_back(std::move(key));
    return problem;
}

NoteId KeyFileProblemNote(const KeyFileProblem& problem)
{
    using K = KeyFileProblem::Kind;
    switch (problem.kind) {
    case K::Unreadable: return NoteKeyFileUnusable;
    case K::WrongPassphrase: return NoteKeyFileWrongPassphrase;
    // This covers NoPassphrase, Damaged, NotAKey and NoKey.
    default: return NoteNotAKeyFile;
    }
}

std::optional<NoteId> KeyFileRefusalNote(const KeyFileProblem& problem)
{
    // A null refusal compares as empty and matches none. The match is on the exact refusal text.
    const std::string_view refusal = problem.refusal ? problem.refusal : "";
    if (refusal == "not a regular file") return NoteKeyFileNotRegular;
    if (refusal == "another user may write it") return NoteKeyFileOthersWrite;
    if (refusal == "too large for a key file") return NoteKeyFileTooLarge;
    if (refusal == "it changed while it was read") return NoteKeyFileChanged;
    return std::nullopt;
}

NewKeyProblem WriteNewKeyFile(const std::string& path, std::string& publicKey)
{
    // The key is made before the output is opened, so publicKey is set even when writing fails.
    const age::Identity identity = age::Identity::Generate();
    publicKey = age::RecipientText(identity.PublicKey());
    NewKeyProblem problem;
    SafeOutput out;
    if (const int error = out.Open(path, SafeOutput::Access::OwnerOnly)) {
        problem.error = error;
        problem.refusal = out.Refusal();
        return problem;
    }
    // Something already stands at the name: it is left untouched and reported as exists.
    if (out.Exists()) {
        out.Discard();
        problem.exists = true;
        return problem;
    }
    char created[64];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
#ifdef _WIN32
    ::gmtime_s(&utc, &now);
#else
    ::gmtime_r(&now, &utc);
#endif
    // The creation time is UTC, in the form 2024-01-31T09:05:00Z.
    std::strftime(created, sizeof created, "%Y-%m-%dT%H:%M:%SZ", &utc);
    const std::string head = std::string("# created: ") + created + "\n# public key: " + publicKey + "\n";
    try {
        WriteAll(out.Sink(), reinterpret_cast<const std::uint8_t*>(head.data()), head.size());
        const SecretBytes secret = age::IdentityText(identity);
        WriteAll(out.Sink(), secret.data(), secret.size());
        const std::uint8_t end = '\n';
        WriteAll(out.Sink(), &end, 1);
        out.Commit();
    } catch (const IoError& e) {
        out.Discard();
        // A name taken at the commit counts as exists. Other errors keep their code, or EIO when
        // they have none.
        if (e.Reason() == IoError::Why::NameTaken) problem.exists = true;
        else problem.error = e.Code() ? e.Code() : EIO;
    }
    return problem;
}

}  // namespace zanfo::jobs
