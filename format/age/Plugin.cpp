/*
 * Finds the plugin name inside a Bech32 key's human-readable part. PluginOf decodes the text,
 * wipes the decoded key bytes, checks that the part has the given prefix and suffix with something
 * between them, and checks that middle against PluginName's characters. The two public calls
 * differ only in that prefix and suffix and in the reason given on a mismatch.
 */
#include "Plugin.h"

#include <algorithm>

#include "Bech32.h"
#include "crypto/Wipe.h"

namespace zanfo::age {
namespace {

bool PluginName(std::string_view name)
{
    // An empty name fails here. Upper-case letters, slashes and spaces fail too, since only this
    // set passes.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '+';
    });
}

std::optional<std::string> PluginOf(std::string_view text, std::string_view before, std::string_view after,
                                     const char* other, std::string& why)
{
    std::optional<Bech32> key = FromBech32(text, why);
    if (!key) return std::nullopt;
    // Only the human-readable part is wanted, so the key's bytes are wiped to the full capacity,
    // past its size as well.
    SecureZero(key->data.data(), key->data.capacity());  // a plugin's own, and only its business
    const std::string& hrp = key->hrp;
    // The length test rejects an empty middle, e.g. an "age" part (3 ≤ 4 + 0) gets `other` and
    // never reaches the name check.
    if (hrp.size() <= before.size() + after.size() || !hrp.starts_with(before) || !hrp.ends_with(after)) {
        why = other;
        return std::nullopt;
    }
    // For example, "age-plugin-abc-" (15 characters) minus 11 and 1 leaves "abc".
    std::string name = hrp.substr(before.size(), hrp.size() - before.size() - after.size());
    if (!PluginName(name)) {
        why = "a plugin name with characters a plugin's may not hold";
        return std::nullopt;
    }
    return name;
}

}  // namespace

std::optional<std::string> PluginOfRecipient(std::string_view text, std::string& why)
{
    return PluginOf(text, "age1", "", "not an age public key", why);
}

std::optional<std::string> PluginOfIdentity(std::string_view text, std::string& why)
{
    return PluginOf(text, "age-plugin-", "-", "not an age secret key", why);
}

}  // namespace zanfo::age
