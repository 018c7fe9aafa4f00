#include "SignalQuit.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "format/Cancel.h"

namespace zanfo {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
int wakeFds[2] = {-1, -1};

void OnSignal(int sig)
{
    cancelRequested = true;
    const unsigned char number = static_cast<unsigned char>(sig);
    (void)!::write(wakeFds[1], &number, 1);
}

}  // namespace

SignalQuit::SignalQuit(QObject* parent) : QObject(parent)
{
    if (::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalQuit::OnSignal);
    struct sigaction action {};
    action.sa_handler = zanfo::OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int sig : kSignals) ::sigaction(sig, &action, nullptr);
}

SignalQuit::~SignalQuit()
{
    for (const int sig : kSignals) ::signal(sig, SIG_DFL);
    delete notifier_;
    for (int& fd : wakeFds) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

// The file reads of a run see the cancel flag at their next chunk and end it
// as Cancel does. exit() makes every running event loop return, the modal
// dialogs' own included, and no new one starts after it.
void SignalQuit::OnSignal()
{
    unsigned char number = 0;
    while (::read(wakeFds[0], &number, 1) == 1) {
    }
    QCoreApplication::exit(128 + number);
}

}  // namespace zanfo
