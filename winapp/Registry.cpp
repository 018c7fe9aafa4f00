/*
 * Keeps UTF-8 strings as REG_SZ values under HKEY_CURRENT_USER, converting to and from UTF-16
 * through Wide and Narrow. Write throws Error when the key or value cannot be set. Read returns an
 * empty string when the key or value is absent and throws only on a non-string type.
 */
#include "Registry.h"

#include <vector>

#include "Win32.h"
#include "base/Error.h"

namespace zanfo::win {

void RegistryStore::Write(const std::string& keyPath, const std::string& name, const std::string& value)
{
    HKEY key = nullptr;
    // This creates any missing keys along the path, or opens the key if it already exists.
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, Wide(keyPath).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                          nullptr) != ERROR_SUCCESS)
        throw Error("Failed to create key " + keyPath);
    const std::wstring text = Wide(value);
    // The byte count includes the terminating zero: "en" is 3 wide characters, 6 bytes.
    const LONG set = ::RegSetValueExW(key, Wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                      DWORD((text.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
    if (set != ERROR_SUCCESS) throw Error("Failed to set data for '" + name + "'");
}

std::string RegistryStore::Read(const std::string& keyPath, const std::string& name)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, Wide(keyPath).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return {};
    DWORD type = 0, size = 0;
    const std::wstring valueName = Wide(name);
    // A first query with no buffer yields only the type and the byte size.
    LONG got = ::RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size);
    if (got != ERROR_SUCCESS) {
        ::RegCloseKey(key);
        return {};
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        ::RegCloseKey(key);
        throw Error("Invalid data type for '" + name + "'");
    }
    // One extra zeroed character ends the text even when the stored data lacks its own zero; 6
    // bytes give 4 elements.
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
    got = ::RegQueryValueExW(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
    ::RegCloseKey(key);
    // If the second read fails, for instance because the value changed between the two queries,
    // the result is empty.
    if (got != ERROR_SUCCESS) return {};
    // A stored string ends at its first zero character.
    return Narrow(std::wstring(text.data()));
}

}  // namespace zanfo::win
