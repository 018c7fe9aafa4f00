#include "SysCall.h"

#include <cerrno>

namespace zanfo::sys {

Faults* faults = nullptr;

int Inject(Call call)
{
    if (!faults) return 0;
    int fault = faults->Next(call);
    if (fault == Short && call != Call::Read && call != Call::Write) fault = 0;  // only transfers run short
    // Only looks are answered, and the Recycle Bin's question before a file
    // would go for good (No: the user declined).
    if (fault == Yes || (fault == No && call != Call::Trash)) fault = 0;
    if (fault > 0) errno = fault;
    return fault;
}

bool Decide(Call call, bool actual)
{
    const int answer = faults ? faults->Next(call) : 0;
    return answer == Yes ? true : answer == No ? false : actual;
}

}  // namespace zanfo::sys
