/*
 * Builds and checks Windows access lists for restored, replaced and shared files. OwnerOnly turns
 * an SDDL text that grants the current user's SID full access into a security descriptor. It hands
 * that out as SECURITY_ATTRIBUTES at file creation, and Apply can set the same DACL on a handle
 * that is already open. KeepSecurity copies a replaced file's DACL, owner and group onto its
 * replacement; for an owner-only file it sets nothing and only reports whether the replaced file
 * belonged to another user. WritableByOthers walks a folder's allow entries and looks for write
 * rights held by SIDs outside a fixed set. Every SID comparison is done on string SIDs from
 * UserSid and ConvertSidToStringSidW.
 */
#include "Security.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "SysCall.h"
#include "WinFiles.h"
#include "base/IoError.h"

namespace zanfo::files {
namespace {

// The user this process runs as, as a string SID ("S-1-5-21-...").
std::wstring UserSid()
{
    HANDLE token = nullptr;
    // If the token cannot be opened, an empty string comes back and no handle is left to close.
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    std::wstring sid;
    // If this call fails, `sid` stays empty and the token is still closed below.
    if (::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        wchar_t* text = nullptr;
        // The system allocates the text. It is copied into `sid` and then freed with LocalFree.
        if (::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
            sid = text;
            ::LocalFree(text);
        }
    }
    ::CloseHandle(token);
    return sid;
}

// Who may write a folder without being another user: the user, the system,
// the administrators, and the system's installer.
bool Trusted(PSID sid, const std::wstring& user)
{
    wchar_t* text = nullptr;
    // A SID that cannot be turned into text counts as untrusted, so WritableByOthers treats its
    // write rights as another user's.
    if (!::ConvertSidToStringSidW(sid, &text)) return false;
    const std::wstring s = text;
    ::LocalFree(text);
    // The last test is a prefix match: rfind from position 0 only checks whether `s` starts with
    // that text.
    return s == user || s == L"S-1-5-18" || s == L"S-1-5-32-544" || s == L"S-1-3-0" ||
           s.rfind(L"S-1-5-80-956008885-", 0) == 0;
}

}  // namespace

OwnerOnly::OwnerOnly()
{
    // "D:P" makes the DACL protected, so nothing is inherited. The single allow entry gives FA
    // (file all access) to the user's SID.
    const std::wstring sddl = L"D:P(A;;FA;;;" + UserSid() + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // On failure `descriptor_` stays null. Get then returns nullptr, so creation falls back to
    // default security, and Apply returns ERROR_INVALID_SECURITY_DESCR.
    if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        descriptor_ = descriptor;
    attributes_.nLength = sizeof attributes_;
    // `attributes_` points into `descriptor_`. That is why copying is deleted and why the pointer
    // from Get is only good while this object lives.
    attributes_.lpSecurityDescriptor = descriptor_;
    attributes_.bInheritHandle = FALSE;
}

DWORD OwnerOnly::Apply(HANDLE file) const
{
    if (!descriptor_) return ERROR_INVALID_SECURITY_DESCR;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    // SetSecurityInfo takes a bare ACL, so the DACL is pulled back out of the descriptor built in
    // the constructor.
    if (!::GetSecurityDescriptorDacl(descriptor_, &present, &dacl, &defaulted) || !present || !dacl)
        return ERROR_INVALID_SECURITY_DESCR;
    // An injected fault returns its errno as a Win32 code, the same way a failed SetSecurityInfo
    // would.
    if (sys::Inject(sys::Call::SetSecurity) > 0) return Win32Of(errno);
    // The PROTECTED flag stops the folder's inheritable entries from being added.
    // SetSecurityInfo's own return value (0 on success) is passed on unchanged.
    return ::SetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                             nullptr, nullptr, dacl, nullptr);
}

OwnerOnly::~OwnerOnly()
{
    // The descriptor was allocated by the string conversion, so it is freed with LocalFree.
    if (descriptor_) ::LocalFree(descriptor_);
}

bool KeepSecurity(HANDLE old, HANDLE fresh, bool ownerOnly)
{
    if (ownerOnly) {
        // Made with the user's own DACL and owned by the user: plain text goes
        // to nobody else, whoever owned the file it replaces.
        if (!old) return false;
        PSID owner = nullptr;
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        bool another = false;
        // Only the owner is asked for. `owner` points into `descriptor`, so the descriptor is
        // freed only after the comparison.
        if (::GetSecurityInfo(old, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                              &descriptor) == ERROR_SUCCESS) {
            wchar_t* text = nullptr;
            if (::ConvertSidToStringSidW(owner, &text)) {
                // If either query fails, `another` stays false and the replacement is reported as
                // the user's own.
                another = text != UserSid();
                ::LocalFree(text);
            }
            ::LocalFree(descriptor);
        }
        return another;
    }
    if (!old) return false;
    // Outside owner-only mode an injected fault throws instead of returning false.
    if (sys::Inject(sys::Call::GetSecurity) > 0) throw IoError::FromErrno(errno);
    PSID owner = nullptr, group = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // `owner`, `group` and `dacl` all point into `descriptor`. The LocalFree below must therefore
    // follow both SetSecurityInfo calls.
    const DWORD got = ::GetSecurityInfo(old, SE_FILE_OBJECT,
                                        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                            DACL_SECURITY_INFORMATION,
                                        &owner, &group, &dacl, nullptr, &descriptor);
    if (got != ERROR_SUCCESS) return false;  // a file system without security keeps none
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    // The old file's protection state is carried over. A protected old DACL stays protected;
    // otherwise the new file may also take entries its folder passes down.
    const SECURITY_INFORMATION dacls = DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED)
                                                                        ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                        : UNPROTECTED_DACL_SECURITY_INFORMATION);
    DWORD set = sys::Inject(sys::Call::SetSecurity) > 0 ? Win32Of(errno)
                                                         : ::SetSecurityInfo(fresh, SE_FILE_OBJECT, dacls, nullptr,
                                                                             nullptr, dacl, nullptr);
    // The owner and group where this process may give them.
    ::SetSecurityInfo(fresh, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, owner, group,
                      nullptr, nullptr);
    ::LocalFree(descriptor);
    // ERROR_NOT_SUPPORTED and ERROR_ACCESS_DENIED are tolerated, and the new file keeps the list
    // it was created with. Any other error becomes an errno-based IoError.
    if (set != ERROR_SUCCESS && set != ERROR_NOT_SUPPORTED && set != ERROR_ACCESS_DENIED)
        throw IoError::FromErrno(ErrnoOf(set));
    // This branch always returns false, because the return value only reports the owner-only case.
    return false;
}

bool WritableByOthers(const std::wstring& folder)
{
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    bool writable = false;
    if (::GetNamedSecurityInfoW(ApiPath(folder).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                nullptr, &descriptor) == ERROR_SUCCESS) {
        // A successful query with a null DACL means the folder has no list at all.
        if (!dacl) {
            writable = true;  // no DACL: everyone may do anything
        } else {
            const std::wstring user = UserSid();
            // The generic bits are included because an entry's mask may hold them unmapped.
            constexpr ACCESS_MASK kWrites = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | DELETE |
                                            WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
            for (DWORD i = 0; i < dacl->AceCount && !writable; ++i) {
                void* ace = nullptr;
                if (!::GetAce(dacl, i, &ace)) continue;
                const auto* header = static_cast<ACE_HEADER*>(ace);
                // Only allow entries that apply to the folder itself are counted. Deny entries are
                // not weighed against them.
                if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) continue;
                const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
                // SidStart is the first DWORD of the SID, which is stored inline at the end of the
                // entry.
                if ((allowed->Mask & kWrites) && !Trusted(const_cast<DWORD*>(&allowed->SidStart), user))
                    writable = true;
            }
        }
        ::LocalFree(descriptor);
    }
    return sys::Decide(sys::Call::Shared, writable);
}

}  // namespace zanfo::files
