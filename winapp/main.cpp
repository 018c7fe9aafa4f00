// Zanfo: protects single files with a password, in a window (Windows).
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include "BatchFlow.h"
#include "MainWindow.h"
#include "Registry.h"
#include "Win32.h"
#include "crypto/SecretBytes.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show)
{
    zanfo::GuardSecretsUnlessDebugging();
    // The Recycle Bin, the pictures' decoder and assistive technology's
    // annotations are COM; the window's thread is a single-threaded apartment.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TAB_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES |
                                                       ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);

    // The command line as the system splits it: blanks separate, double
    // quotes group, the program's own name first.
    std::vector<std::string> arguments;
    int count = 0;
    if (wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i) arguments.push_back(zanfo::win::Narrow(words[i]));
        ::LocalFree(words);
    }

    // zanfo.exe --protect/--unprotect FILE...: Explorer's "Protect with Zanfo" on a selection.
    if (arguments.size() > 1 && (arguments[1] == "--protect" || arguments[1] == "--unprotect")) {
        const auto direction = arguments[1] == "--protect" ? zanfo::jobs::Direction::Codify
                                                           : zanfo::jobs::Direction::Decodify;
        const std::size_t first = arguments.size() > 2 && arguments[2] == "--" ? 3 : 2;
        std::optional<std::vector<std::string>> files = zanfo::win::GatherSelection(
            direction, std::vector<std::string>(arguments.begin() + std::ptrdiff_t(first), arguments.end()));
        int status = 0;  // handed to the run that gathers them
        if (files) {
            zanfo::win::RegistryStore store;
            status = zanfo::win::RunBatchFlow(direction, *files, store);
        }
        if (SUCCEEDED(com)) ::CoUninitialize();
        return status;
    }

    int status = 1;
    {
        zanfo::win::RegistryStore store;
        zanfo::win::TFP FP(std::move(arguments), store);
        if (FP.Create(show)) {
            MSG msg;
            BOOL got;
            while ((got = ::GetMessageW(&msg, nullptr, 0, 0)) > 0) {
                if (FP.Translate(msg)) continue;
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
            status = got == 0 ? int(msg.wParam) : 1;
        }
    }
    if (SUCCEEDED(com)) ::CoUninitialize();
    return status;
}
