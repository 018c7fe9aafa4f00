#include "Accessibility.h"

#include <initguid.h>
#include <oleacc.h>

#include "Win32.h"

namespace zanfo::win {
namespace {

IAccPropServices* Services()
{
    static IAccPropServices* services = [] {
        IAccPropServices* created = nullptr;
        if (FAILED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                      reinterpret_cast<void**>(&created))))
            created = nullptr;
        return created;
    }();
    return services;
}

void SetString(HWND control, const MSAAPROPID& property, const std::string& value)
{
    if (IAccPropServices* services = Services())
        services->SetHwndPropStr(control, OBJID_CLIENT, CHILDID_SELF, property, Wide(value).c_str());
}

void SetNumber(HWND control, const MSAAPROPID& property, long number)
{
    IAccPropServices* services = Services();
    if (!services) return;
    VARIANT value;
    ::VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = number;
    services->SetHwndProp(control, OBJID_CLIENT, CHILDID_SELF, property, value);
}

}  // namespace

void Annotate(HWND control, const std::string& name, long role, const std::string& description)
{
    if (!name.empty()) SetString(control, PROPID_ACC_NAME, name);
    if (!description.empty()) SetString(control, PROPID_ACC_DESCRIPTION, description);
    if (role) SetNumber(control, PROPID_ACC_ROLE, role);
}

void AnnotateShortcut(HWND control, const std::string& key)
{
    SetString(control, PROPID_ACC_KEYBOARDSHORTCUT, key);
}

void AnnounceDescription(HWND control, const std::string& description)
{
    SetString(control, PROPID_ACC_DESCRIPTION, description);
    ::NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, control, OBJID_CLIENT, CHILDID_SELF);
}

}  // namespace zanfo::win
